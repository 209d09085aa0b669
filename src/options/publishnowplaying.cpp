/*
 * Builds the text and its record once, then walks the windows with findNext from 0 until it yields
 * 0, sending the same record to each.
 */
#include "options/publishnowplaying.h"

#include "options/messengerwindows.h"
#include "options/nowplayingtext.h"

void publishNowPlaying(MessengerWindows& windows, const NowPlaying& line)
{
    const QString text = NowPlayingText::build(line.first, line.second, line.third, line.fourth,
                                               line.format, line.enable);
    const NowPlayingRecord record = NowPlayingText::record(text);

    MessengerWindows::Handle window = windows.findNext(0);
    while (window != 0) {
        // Negative handles are skipped.
        if (window > 0)
            windows.send(window, record);
        window = windows.findNext(window);
    }
}
