#pragma once

#include "routes/settings.h"
#include "vocabulary/listsource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zavrek::server {

// Everything the reference server needs to run: what it serves from (the
// routes' settings), where it listens and how it treats connections.
struct ServerOptions : routes::Settings
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    // 0: any free port.
    quint16 port = 0;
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
    // The user's lists. While one of them is enabled the menu shows the lists, one
    // top section each, and not the playlist file.
    QList<ListSource> lists;
    // Where the last good copies of lists and guides are kept (made 0700, files
    // 0600, replaced in one step). Empty: none are kept beyond this run.
    QString listCache;
    int listRefreshMinutes = 720;
    // Called from the server's threads whenever a list's status changes, also
    // while start()/bind() reads the copies: it must not wait for the thread that
    // starts the server (post to it instead).
    std::function<void(const ListStatus&)> listStatus;
    // How long a list or guide fetch waits for the answer's head, and then between
    // two pieces of it.
    int listConnectTimeoutMs = 20000;
    int listReadTimeoutMs = 60000;
    // The largest answer taken for a list or guide; 0: the readers' own limits
    // (64 MiB a list, 256 MiB a guide).
    qint64 listMaxBytes = 0;
    // Receives the server's log lines, from the server's threads. Empty: Qt logging.
    std::function<void(const QString&)> log;

    // The bundled channel list, announcements, sample media and npm pieces, from
    // <folder of the program>/ZAVREK_BIN_TO_DATA/server (share/zavrek/server of
    // the install, or of the build folder, which mirrors it).
    static ServerOptions defaults();
};

} // namespace zavrek::server
