#pragma once

#include "vocabulary/localisedtext.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace zavrek::server {

// How the player page plays a stream.
enum class StreamKind
{
    Hls,   // an .m3u8 playlist, through hls.js or the engine's own HLS support
    Video, // a single video file or stream the media element opens directly
    Audio, // radio: an audio file or stream
    // No telling extension (".ts", none at all): the player asks the address for
    // its content type and plays it as HLS or in the media element accordingly.
    Probe,
};

// One entry of the channel list.
struct Channel
{
    // Lower-case letters, digits, '.', '_' and '-' only: it travels inside menu
    // titles and player addresses unescaped, and lower case keeps it clear of
    // the capitalised category words of the title protocol.
    QString id;
    QString name;
    // tvg-id as the list gives it: what the programme guide names the channel.
    QString tvgId;
    QString group;
    // Absolute http(s) address, or a path relative to the server's data folder.
    QString logo;
    QString url;
    StreamKind kind = StreamKind::Video;
    // radio="true", or an audio address: the player shows the radio card, also
    // for an HLS radio.
    bool radio = false;
    // tvg-chno; 0 when the list gives none. Numbered channels come first, in
    // number order.
    int number = 0;
    // #EXTVLCOPT:http-user-agent / http-referrer: the channel plays through the
    // server's relay, which sends them.
    QString userAgent;
    QString referrer;
    // The user's list the channel comes from: its id, and the name the menu shows
    // as the top section above the list's groups. Both empty for a single list
    // without sections (the bundled samples, a standalone server's one file).
    QString listId;
    QString listName;
    // Moves the guide's programme times for this channel: the list's tvg-shift
    // (its header's, or the entry's own) plus the offset its owner gave the list.
    int guideShiftMinutes = 0;
};

using ChannelList = QList<Channel>;

// An address on the web (http or https, in any case), as opposed to a file.
inline bool isWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// What the menu may say beside a user's list's section: when the copy it shows was
// fetched, and why the last try to fetch it failed ("updated 3 hours ago; the
// last try failed: ...").
struct ListNote
{
    QString listId;
    QString listName;
    // -1 while no copy was ever read.
    int channels = -1;
    // Invalid while there is no copy.
    QDateTime updated;
    // Plain words in both languages; empty when the last try succeeded.
    LocalisedText lastError;
};

} // namespace zavrek::server
