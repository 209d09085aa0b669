#pragma once

#include "content/channel.h"
#include "vocabulary/listsource.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <functional>

namespace zavrek::server {

class Fetch;

// One of the user's lists as the list manager holds it.
struct ListEntry
{
    using Log = std::function<void(const QString&)>;

    ListSource source;
    ListStatus status;
    // Ids final; the list's name and offset are added when shown, since they
    // may change without the list changing.
    ChannelList channels;
    // The header's guides: web addresses, or paths of files.
    QStringList headerGuides;
    QByteArray etag, lastModified;
    // Of the answer the channels came from: a server without validators that
    // sends the same list again costs no reading.
    QByteArray digest;
    qint64 lastTryMs = -1; // steady clock
    QDateTime fileStamp;
    qint64 fileSize = -1;
    Fetch* fetch = nullptr;

    // The list's own guides and the ones the user added, once each.
    QStringList guideAddresses() const;
};

} // namespace zavrek::server
