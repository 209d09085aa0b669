#pragma once

#include "content/channel.h"

#include <QStringList>

namespace zavrek::server {

// Reads extended M3U channel lists as IPTV and radio users have them:
//   #EXTINF:-1 tvg-id="..." tvg-name='...' tvg-chno=3 tvg-logo=... radio="true"
//       group-title="...",Name
//   #EXTGRP:Group
//   #EXTVLCOPT:http-user-agent=...   #EXTVLCOPT:http-referrer=...
//   address
// Catch-up (content/catchup.h): catchup= (or catchup-type=) default, append,
// shift, flussonic, fs, flussonic-hls, flussonic-ts, xc; catchup-source=,
// catchup-days=, catchup-correction= (hours, may be fractional or negative);
// the older timeshift= and tvg-rec= (days). Each in the #EXTM3U line for every
// entry or on the entry itself, whose own value wins attribute by attribute.
// Days without a kind mean "default" when a source is given, else "shift"; a
// kind without days keeps defaultCatchupDays. A kind it does not know, or days
// that are not a whole positive number, leave the channel without an archive.
// Attribute values in double quotes, single quotes or none. Other directives
// (#KODIPROP, #EXTVLCOPT options we do not use, ...) are skipped quietly; lines
// that make no sense are skipped and described in `problems`. Nothing in the
// bytes can make parsing fail.
class Playlist
{
public:
    struct Result
    {
        ChannelList channels;
        QStringList problems;
        // False when the list cannot be used at all (unreadable, too large): the
        // server then keeps the last good list.
        bool usable = true;
        // url-tvg / x-tvg-url of the #EXTM3U header: where the programme guide is.
        QString guideAddress;
        // Every guide the header names (both attributes, each a comma list), in
        // order, without repeats.
        QStringList guideAddresses;
    };

    // The whole file's bytes: UTF-8 with or without a byte-order mark; bytes that
    // are not valid UTF-8 are read as Windows-1254 (which also reads ISO-8859-9
    // Turkish letters right), with one problem line saying so.
    static Result parse(const QByteArray& bytes);
    // Already decoded text.
    static Result parseText(const QString& text);
    // An unreadable or oversized file gives an unusable result and a problem.
    static Result load(const QString& path);
    // Far above any real list (50,000 channels take about 12 MB) and still a
    // bounded amount of memory to read and parse.
    static constexpr qint64 maxBytes = 64 * 1024 * 1024;

    // "hls" for .m3u8, "audio" for the usual radio formats, "probe" for .ts and
    // addresses without an extension, else "video".
    static StreamKind kindForUrl(const QString& url);
    // Windows-1254 (Turkish) to Unicode.
    static QString fromWindows1254(const QByteArray& bytes);
    // An address the player may open: http(s) with a host, or a relative path
    // inside the data folder (no "..", no scheme, no leading slash).
    static bool isAcceptableAddress(const QString& url);
    // Lower-case id made of [a-z0-9._-], Turkish letters folded to ASCII.
    static QString makeId(const QString& text);
    // tvg-shift in hours ("2", "-1.5", "+3", "2,5") as minutes; 0 for anything else.
    static int shiftMinutes(const QString& hours);
    // How far back an archive reaches when its list names a kind but no days.
    static constexpr int defaultCatchupDays = 7;
};

} // namespace zavrek::server
