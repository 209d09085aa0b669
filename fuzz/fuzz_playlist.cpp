// The server's M3U channel list, and the titles its channels give the program's
// menu-title protocol. Goes through Playlist::parse only, so that a change of how
// the file's bytes are decoded needs only the first lines here changed.
#include "content/catchup.h"
#include "content/playlist.h"
#include "fuzzsupport.h"
#include "playback/fullscreencontroller.h"
#include "playback/playbackcontroller.h"
#include "vocabulary/titlecodec.h"

#include <QSet>
#include <QTimeZone>

using namespace zavrek;
using namespace zavrek::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Raw bytes: the encoding detection is part of what is fuzzed.
    const Playlist::Result result =
        Playlist::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    QSet<QString> ids;
    for (const Channel& channel : result.channels) {
        FUZZ_ASSERT(!channel.id.isEmpty());
        for (const QChar c : channel.id)
            FUZZ_ASSERT((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                        c == u'_' || c == u'-');
        FUZZ_ASSERT(!ids.contains(channel.id));
        ids.insert(channel.id);
        FUZZ_ASSERT(Playlist::isAcceptableAddress(channel.url));
        // A relative address names a file below the data folder, never above it.
        if (!channel.url.contains(QStringLiteral("://"))) {
            FUZZ_ASSERT(!channel.url.startsWith(QLatin1Char('/')));
            const QStringList parts = channel.url.split(QLatin1Char('/'));
            FUZZ_ASSERT(!parts.contains(QStringLiteral("..")) &&
                        !parts.contains(QStringLiteral(".")));
        }
        FUZZ_ASSERT(channel.logo.isEmpty() || Playlist::isAcceptableAddress(channel.logo));
        FUZZ_ASSERT(channel.name.size() <= 120 && channel.group.size() <= 80);

        // Whatever the list's catch-up attributes say, a past programme's
        // address is built or refused, and an archive reaches back a bounded time.
        FUZZ_ASSERT(channel.catchup.days >= 0 && channel.catchup.days <= 366);
        FUZZ_ASSERT(channel.catchup.source.size() <= 2000);
        CatchupRequest past;
        past.liveAddress = channel.url;
        past.settings = channel.catchup;
        past.now = QDateTime::fromSecsSinceEpoch(1797274800, QTimeZone::utc());
        past.start = past.now.addSecs(-3600);
        past.end = past.now.addSecs(-1800);
        past.panelTimeZone = QStringLiteral("Europe/Istanbul");
        const QStringList addresses = catchupAddresses(past);
        FUZZ_ASSERT(addresses.size() <= 2);
        FUZZ_ASSERT(channel.catchup.hasArchive() || addresses.isEmpty());

        // What the program makes of the channel's title: a selection that starts
        // this channel's player, full screen for this channel, and the name as
        // the now-playing caption.
        const QString title = zavrek::protocol::channelTitle(channel.id, channel.name);
        FUZZ_ASSERT(!PlaybackController::isCategoryTitle(title));
        FUZZ_ASSERT(title.contains(QStringLiteral("id=")));
        FUZZ_ASSERT(protocol::channelIdFromPlayerQuery(QStringLiteral("url=") + title.mid(3)) ==
                    channel.id);
        FUZZ_ASSERT(protocol::channelIdFromVideoId(FullScreenController::videoId(title)) ==
                    channel.id);
        const qsizetype at = title.indexOf(QStringLiteral("baslik="));
        FUZZ_ASSERT(at >= 0);
        FUZZ_ASSERT(!protocol::containsCategoryWord(title.mid(at + 7)));
    }
    return 0;
}
