#pragma once

#include "convert/conversionplan.h"

#include <QByteArray>
#include <QString>

namespace zavrek::server::routes {

// The files and folders the routes serve from. Empty paths are allowed: the pages
// then show empty lists.
struct Settings
{
    // Extended M3U channel list; reloaded when the file changes.
    QString playlistFile;
    // XMLTV programme guide, plain or gzip; empty: the one the playlist's header
    // names (url-tvg / x-tvg-url), if any. Read again when the file changes. Like
    // the playlist and announcement files, never served under "/data/", even when
    // it lies in the data folder.
    QString guideFile;
    // One announcement per line; read at every request.
    QString announcementsFile;
    // The announcement page shows the newest announcement only. With a period (in
    // minutes), it shows each in turn instead, the newest first; the program then
    // announces each one again whenever it comes up.
    int announcementRotationMinutes = 0;
    // Served under "/data/"; relative stream and logo addresses of the playlist
    // point into it. Nothing outside it is ever served.
    QString dataDir;
    // Folder of the npm pieces the player page loads (hls.min.js, mpegts.js), served
    // under "/vendor/"; a build gathers them into one folder of its own.
    QString vendorDir;
    // Signs the relay's addresses. Instances behind one front web server share it,
    // so an address one of them handed out is honoured by all. Empty: a random
    // key of this process's own.
    QByteArray relayKey;
    // Streams the web engine cannot decode are converted by helpers of Debian's
    // ffmpeg, one per viewer who needs one; at most this many at once (0: no limit
    // besides that). The standalone server sets one: each costs up to a core.
    int maxConversions = 0;
    convert::ConversionLimits conversion;
    // The program's own server answers only those holding this key (see AccessGate);
    // empty: every client, as the standalone server does.
    QByteArray accessKey;
    // The program's own server, whose window has the lists button: while the
    // bundled samples show, the welcome page says how to add a list of one's own.
    bool offerOwnLists = false;
};

} // namespace zavrek::server::routes
