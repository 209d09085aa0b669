#pragma once

#include <QString>

#include <functional>

namespace zavrek::server {

// Everything the reference server needs to run. Empty paths are allowed: the
// pages then show empty lists.
struct ServerOptions
{
    // Extended M3U channel list; reloaded when the file changes.
    QString playlistFile;
    // XMLTV programme guide, plain or gzip; empty: the one the playlist's header
    // names (url-tvg / x-tvg-url), if any. Read again when the file changes.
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
    // Folder of hls.min.js (the npm package's "dist" folder), served under "/vendor/".
    QString vendorDir;
    QString listenAddress = QStringLiteral("127.0.0.1");
    // 0: any free port.
    quint16 port = 0;
    // Receives the server's log lines, from the server's threads. Empty: Qt logging.
    std::function<void(const QString&)> log;

    // The bundled channel list, announcements and sample media of the source tree
    // (or of the installed share folder), and hls.js from the npm install.
    static ServerOptions defaults();
};

} // namespace zavrek::server
