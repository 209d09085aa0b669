#pragma once

#include "channel.h"

#include <QStringList>

namespace zavrek::server {

// Reads extended M3U channel lists ("#EXTM3U", "#EXTINF:-1 tvg-id=.. tvg-logo=..
// group-title=..,Name", then the stream address). Lines that make no sense are
// skipped and described in `problems`; nothing in the text can make loading fail.
class Playlist
{
public:
    struct Result
    {
        ChannelList channels;
        QStringList problems;
    };

    static Result parse(const QString& text);
    // A missing, unreadable or oversized file gives an empty list and a problem.
    static Result load(const QString& path);

    // "hls" for .m3u8, "audio" for the usual radio formats, else "video".
    static StreamKind kindForUrl(const QString& url);
    // An address the player may open: http(s) with a host, or a relative path
    // inside the data folder (no "..", no scheme, no leading slash).
    static bool isAcceptableAddress(const QString& url);
    // Lower-case id made of [a-z0-9._-], Turkish letters folded to ASCII.
    static QString makeId(const QString& text);
};

} // namespace zavrek::server
