#pragma once

#include "options/nowplayingtext.h"

#include <QtGlobal>

// The messenger's receiving windows, one per running messenger. The publisher
// walks them with findNext, as a search over the desktop's top-level windows of
// the messenger's class would, and hands every one the same record.
class MessengerWindows
{
public:
    using Handle = qintptr;

    virtual ~MessengerWindows() = default;

    // The next messenger window after `after` (0: from before the first one), or
    // 0 when there is no further window.
    virtual Handle findNext(Handle after) = 0;

    // Delivers the record to one window. Must return without waiting for the
    // receiver: a hung messenger must never freeze the program.
    virtual void send(Handle window, const NowPlayingRecord& record) = 0;
};
