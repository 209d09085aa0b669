// zavrek-server: the reference content server on its own, for operators.

#include "content/channel.h"
#include "service/contentserver.h"
#include "service/serveroptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

using zavrek::server::ContentServer;
using zavrek::server::isWebAddress;
using zavrek::server::ServerOptions;

int main(int argc, char** argv)
{
    // Signals are taken by one waiting thread, so the server can stop cleanly.
    sigset_t stopSignals;
    // SIGINT and SIGTERM are blocked before QCoreApplication or any thread exists, so every thread
    // made later inherits the mask and only the waiter's sigwait receives them.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zavrek-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZAVREK_SERVER_VERSION));

    // The defaults come first so that the options below can show the bundled paths found next to
    // the binary as their defaults.
    ServerOptions options = ServerOptions::defaults();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Zavrek reference content server: menu, player, ticker and "
                       "announcement pages for a channel playlist."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on (default 127.0.0.1:8080)."),
        QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption playlist(
        QStringLiteral("playlist"),
        QStringLiteral("Extended M3U channel list: a file, or an http(s) address fetched and "
                       "kept fresh. Repeatable: each list becomes a top section of the menu."),
        QStringLiteral("ADDRESS-OR-FILE"));
    const QCommandLineOption announcements(QStringLiteral("announcements"),
                                           QStringLiteral("Announcement text file, one per line."),
                                           QStringLiteral("FILE"), options.announcementsFile);
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("Folder served under /data/ (relative playlist addresses)."),
        QStringLiteral("DIR"), options.dataDir);
    const QCommandLineOption vendor(QStringLiteral("vendor"),
                                    QStringLiteral("Folder holding hls.min.js and mpegts.js."),
                                    QStringLiteral("DIR"), options.vendorDir);
    const QCommandLineOption rotation(
        QStringLiteral("announcement-rotation"),
        QStringLiteral("Show each announcement in turn for MINUTES (default 0: only the newest, "
                       "the file's last line). The program announces each one again whenever "
                       "it comes up."),
        QStringLiteral("MINUTES"), QStringLiteral("0"));
    const QCommandLineOption guide(
        QStringLiteral("guide"),
        QStringLiteral("XMLTV programme guide (plain or .gz), a file or an http(s) address, for "
                       "now/next in the menu and player; repeatable. Default: the guides the "
                       "playlist's url-tvg / x-tvg-url names."),
        QStringLiteral("ADDRESS-OR-FILE"));
    const QCommandLineOption listCache(
        QStringLiteral("list-cache"),
        QStringLiteral("Folder for the last good copies of lists and guides fetched from the web "
                       "(made readable by this user alone). Default: none, copies last one run."),
        QStringLiteral("DIR"));
    const QCommandLineOption listRefresh(
        QStringLiteral("list-refresh"),
        QStringLiteral("Minutes between two fetches of a list from the web (default 720; guides "
                       "daily)."),
        QStringLiteral("MINUTES"), QStringLiteral("720"));
    const QCommandLineOption relayKey(
        QStringLiteral("relay-key"),
        QStringLiteral("File whose content (at least 32 bytes) signs the relay's addresses. Give "
                       "every instance behind one front web server the same file; without it, "
                       "each start makes a key of its own."),
        QStringLiteral("FILE"));
    const QCommandLineOption publicHost(
        QStringLiteral("public-host"),
        QStringLiteral("A name clients reach the server by, with its port unless that is 80 "
                       "(repeatable, or a comma list), for example behind a proxy. Requests "
                       "whose Host header names neither this nor the listening address are "
                       "answered 421."),
        QStringLiteral("NAME[:PORT]"));
    const QCommandLineOption accessLog(
        QStringLiteral("access-log"),
        QStringLiteral("Write an access log in combined format to FILE (appended), or to "
                       "standard output with '-'. Default: none."),
        QStringLiteral("FILE"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections held at once (default 1000); more wait in the listen queue."),
        QStringLiteral("N"), QString::number(options.maxConnections));
    // Each conversion may take a whole core: by default one per core of this machine.
    const QCommandLineOption maxConversions(
        QStringLiteral("max-conversions"),
        QStringLiteral("Streams converted at once for viewers whose engine cannot decode them "
                       "(default: one per processor core); more are refused with 503. 0: no "
                       "limit."),
        QStringLiteral("N"), QString::number(QThread::idealThreadCount()));
    parser.addOptions({listen, playlist, announcements, data, vendor, rotation, guide, listCache,
                       listRefresh, relayKey, publicHost, accessLog, maxConnections,
                       maxConversions});
    parser.process(app);

    const QString listenValue = parser.value(listen);
    const auto colon = listenValue.lastIndexOf(u':');
    bool portOk = false;
    // lastIndexOf takes the last colon, so an IPv6 address keeps its own colons: "[::1]:8080"
    // gives host "[::1]" and port 8080. With no colon, or one at the very start, portOk stays
    // false and the check below refuses it.
    const uint port = colon > 0 ? listenValue.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon > 0 ? listenValue.left(colon) : QString();
    // The brackets are stripped so that QHostAddress can parse the bare IPv6 address.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // QHostAddress of a name such as "localhost" is null, so only numeric addresses pass; exit
    // code 2 marks every option error.
    if (!portOk || port > 65535 || QHostAddress(host).isNull()) {
        std::fprintf(stderr, "zavrek-server: --listen needs ADDR:PORT with a numeric address, "
                             "for example 127.0.0.1:8080\n");
        return 2;
    }
    options.listenAddress = host;
    options.port = quint16(port);
    const QStringList playlists = parser.values(playlist);
    const QStringList guides = parser.values(guide);
    options.announcementsFile = parser.value(announcements);
    // One list from a file (with a guide or none) is served as ever, without a
    // section; lists from the web, or several, are the user's lists.
    if (playlists.size() <= 1 && guides.size() <= 1 &&
        (playlists.isEmpty() || !isWebAddress(playlists.first()))) {
        // A single file replaces the bundled playlist; with none given, the bundled one stays.
        if (!playlists.isEmpty())
            options.playlistFile = playlists.first();
        // This is empty when no guide was given, which leaves the guide to the one the playlist's
        // header names.
        options.guideFile = guides.value(0);
    } else {
        // This runs only when lists were given. With several guides and no playlist, the bundled
        // playlist file stays and only the first guide is used below.
        if (!playlists.isEmpty())
            options.playlistFile.clear();
        for (qsizetype i = 0; i < playlists.size(); ++i) {
            zavrek::ListSource source;
            // Ids run l1, l2 and so on in the order the options were given. A web list is named by
            // its host, a file by its name without its last suffix: /srv/news.m3u gives "news".
            source.id = QStringLiteral("l%1").arg(i + 1);
            const QUrl url(playlists[i]);
            source.name = isWebAddress(playlists[i]) ? url.host()
                                                     : QFileInfo(playlists[i]).completeBaseName();
            source.playlist = playlists[i];
            // Every list gets all the guides that were given.
            source.guides = guides;
            options.lists << source;
        }
        if (playlists.isEmpty())
            options.guideFile = guides.value(0);
    }
    options.listCache = parser.value(listCache);
    bool refreshOk = false;
    options.listRefreshMinutes = parser.value(listRefresh).toInt(&refreshOk);
    // A count of 0 or less, or text, is refused rather than left for the server to adjust.
    if (!refreshOk || options.listRefreshMinutes < 1) {
        std::fprintf(stderr,
                     "zavrek-server: --list-refresh needs a number of minutes, at least 1\n");
        return 2;
    }
    options.dataDir = parser.value(data);
    options.vendorDir = parser.value(vendor);
    bool rotationOk = false;
    options.announcementRotationMinutes = parser.value(rotation).toInt(&rotationOk);
    // 0 is allowed: it shows only the newest announcement.
    if (!rotationOk || options.announcementRotationMinutes < 0) {
        std::fprintf(stderr, "zavrek-server: --announcement-rotation needs a number of minutes\n");
        return 2;
    }
    bool conversionsOk = false;
    options.maxConversions = parser.value(maxConversions).toInt(&conversionsOk);
    // 0 means no limit, so only negatives are refused; the default is this machine's core count.
    if (!conversionsOk || options.maxConversions < 0) {
        std::fprintf(stderr, "zavrek-server: --max-conversions needs a number (0: no limit)\n");
        return 2;
    }
    if (parser.isSet(relayKey)) {
        QFile keyFile(parser.value(relayKey));
        if (!keyFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zavrek-server: cannot read the relay key file %s: %s\n",
                         qPrintable(keyFile.fileName()), qPrintable(keyFile.errorString()));
            return 2;
        }
        // At most 4096 bytes are read. They are trimmed so that a trailing newline, as the base64
        // recipe leaves, neither counts toward the 32 bytes nor ends up in the key.
        options.relayKey = keyFile.read(4096).trimmed();
        if (options.relayKey.size() < 32) {
            std::fprintf(stderr,
                         "zavrek-server: the relay key file %s holds fewer than 32 bytes; make one "
                         "with: head -c 48 /dev/urandom | base64 > FILE\n",
                         qPrintable(keyFile.fileName()));
            return 2;
        }
        // This is only a warning: a key readable by group or others still lets the server start.
        if (keyFile.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup))
            std::fprintf(stderr,
                         "zavrek-server: warning: the relay key file %s is readable by "
                         "other users; chmod 600 it\n",
                         qPrintable(keyFile.fileName()));
    }
    options.publicHosts = parser.values(publicHost);
    options.accessLog = parser.value(accessLog);
    bool connectionsOk = false;
    // toUInt fails on negatives and text; 0 is refused because no connection could then be held.
    options.maxConnections = parser.value(maxConnections).toUInt(&connectionsOk);
    if (!connectionsOk || options.maxConnections == 0) {
        std::fprintf(stderr, "zavrek-server: --max-connections needs a positive number\n");
        return 2;
    }
    // Every connection is a descriptor: the soft limit (often 1024) would cap them
    // below what the server is asked to hold.
    rlimit files{};
    // The soft limit is raised only up to the hard limit, which an unprivileged process may do. A
    // failing setrlimit is ignored, and the server keeps the old limit.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // Lines go to stderr with a local ISO time stamp and are flushed at once, so each appears as
    // soon as any server thread logs it.
    options.log = [](const QString& line) {
        std::fprintf(stderr, "%s %s\n",
                     qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                     qPrintable(line));
        std::fflush(stderr);
    };

    ContentServer server(options);
    // bind() has already logged the failure; exit code 1 sets it apart from option errors, which
    // return 2.
    if (server.bind() == 0)
        return 1;
    // The warning comes only after a successful bind, and the server still runs.
    if (!QHostAddress(host).isLoopback())
        options.log(QStringLiteral("warning: listening on a non-loopback address; the pages "
                                   "are reachable from the network"));

    // stopSignals is copied into the thread. The waiter blocks in sigwait until SIGINT or SIGTERM
    // comes, then stop() makes serve() return.
    std::thread waiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    const bool ok = server.serve();
    // serve() may also end on its own; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    options.log(QStringLiteral("stopped"));
    // Exits with 0 when serve() reports success and 1 otherwise.
    return ok ? 0 : 1;
}
