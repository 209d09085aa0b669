#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zavrek::server {

// Everything the reference server needs to run. Empty paths are allowed: the
// pages then show empty lists.
struct ServerOptions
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
    QString listenAddress = QStringLiteral("127.0.0.1");
    // 0: any free port.
    quint16 port = 0;
    // Signs the relay's addresses. Instances behind one front web server share it,
    // so an address one of them handed out is honoured by all. Empty: a random
    // key of this process's own.
    QByteArray relayKey;
    // Names the server is reached by besides its listening address ("tv.example"
    // or "tv.example:8080"; without a port, 80). A request whose Host header is
    // none of these is answered 421, so that a page of another site cannot reach
    // the server under a name of its own (DNS rebinding).
    QStringList publicHosts;
    // Combined-format access log: a file to append to, "-" for standard output,
    // empty for none.
    QString accessLog;
    // Connections: at most this many at once; closed after idleTimeoutSeconds
    // without a byte either way, and when a request head is not complete
    // requestTimeoutSeconds after the connection opened or answered last.
    unsigned maxConnections = 1000;
    unsigned idleTimeoutSeconds = 15;
    unsigned requestTimeoutSeconds = 10;
    // Receives the server's log lines, from the server's threads. Empty: Qt logging.
    std::function<void(const QString&)> log;

    // The bundled channel list, announcements, sample media and npm pieces, from
    // <folder of the program>/ZAVREK_BIN_TO_DATA/server (share/zavrek/server of
    // the install, or of the build folder, which mirrors it).
    static ServerOptions defaults();
};

} // namespace zavrek::server
