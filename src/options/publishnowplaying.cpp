#include "options/publishnowplaying.h"

#include "options/messengerwindows.h"
#include "options/nowplayingtext.h"

void publishNowPlaying(MessengerWindows& windows, const QString& first, const QString& third,
                       const QString& second, const QString& fourth, const QString& format,
                       std::int16_t enable)
{
    const QString text = NowPlayingText::build(first, second, third, fourth, format, enable);
    const NowPlayingRecord record = NowPlayingText::record(text);

    MessengerWindows::Handle window = windows.findNext(0);
    while (window != 0) {
        if (window > 0)
            windows.send(window, record);
        window = windows.findNext(window);
    }
}
