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

// How a channel's past programmes are reached, when its source keeps them (an
// "archive"). The address forms of each kind are built by catchupAddresses()
// (content/catchup.h), which also documents them.
enum class CatchupKind
{
    None,         // no archive
    Default,      // the source is the whole address, with placeholders
    Append,       // the source is appended to the live address
    Shift,        // the live address plus ?utc=START&lutc=NOW
    Flussonic,    // Flussonic, HLS or MPEG-TS as the live address is
    FlussonicHls, // Flussonic, always HLS
    FlussonicTs,  // Flussonic, always MPEG-TS
    Xtream,       // an Xtream Codes panel's /timeshift/ address
};

struct Catchup
{
    CatchupKind kind = CatchupKind::None;
    // The address template of Default and Append (catchup-source).
    QString source;
    // How far back the archive reaches; 0 means no archive.
    int days = 0;
    // catchup-correction: moves the programme's start and end in the address.
    int correctionMinutes = 0;

    bool hasArchive() const { return kind != CatchupKind::None && days > 0; }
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
    // Where its past programmes are, if it keeps any.
    Catchup catchup;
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
