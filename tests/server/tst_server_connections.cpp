// The reference server's connection handling and what it refuses to serve, over
// real sockets on loopback: many idle and slow connections, a header flood,
// timeouts, dot-named and configured files, the Host check and the access log.

#include "http/httpserver.h"
#include "service/contentserver.h"
#include "service/embeddedserver.h"
#include "support/connectionload.h"
#include "support/rawexchange.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>
#include <thread>

using namespace zavrek;
using namespace zavrek::server;
using namespace connectionload;
using namespace rawexchange;

namespace {

// Creates parent folders first, because the tests write into media/, .git/ and .well-known/ under
// a fresh temporary folder.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// How long until the server closes `fd`, -1 if it is still open after `limitMs`.
qint64 msUntilClosed(int fd, int limitMs)
{
    // Polls in slices of at most 50 ms, checking closedByPeer after each one, so the time returned
    // is close to the moment of the close.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 50);
        if (closedByPeer(fd))
            return clock.elapsed();
    }
    return -1;
}

// A stream host that takes connections and never answers, on its own thread; the
// connections close when it goes.
class SilentHost final : public QThread
{
public:
    // quit ends the thread's event loop and wait joins it; the QTcpServer made in run is destroyed
    // when run returns, and the connections it holds go with it.
    ~SilentHost() override
    {
        quit();
        wait();
    }
    // Atomic because run writes it on the host's thread while the test thread reads it; it stays 0
    // until listen has finished.
    quint16 port() const { return m_port.load(); }

protected:
    void run() override
    {
        QTcpServer server;
        // Listens on a free loopback port; nothing takes the pending connections, so clients
        // connect but never get a byte back.
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        exec(); // pending connections are kept, unanswered, until the server goes
    }

private:
    std::atomic<quint16> m_port{0};
};

} // namespace

// One shared server, started in initTestCase, serves most tests; some start short-lived servers of
// their own with other options, so their stops and timeouts leave it running.
class TestServerConnections : public QObject
{
    Q_OBJECT

private:
    // Declared first, so destroyed last: the data folder and the access log outlive the server and
    // the silent host.
    QTemporaryDir m_tmp;
    // The silent host whose port goes into the playlist as the channel sessiz, for the relay test.
    SilentHost m_silent;
    QString m_data;
    QString m_accessLog;
    EmbeddedServer m_server;
    // Guards m_log, because the server's log callback may run off the test thread.
    QMutex m_logMutex;
    QStringList m_log;

    // The listen address with the server's port, a Host value the server's Host check accepts.
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(m_server.port()); }
    // One HTTP/1.1 GET with Connection: close, so the server ends the exchange after one reply;
    // extra must end in CRLF, since the blank line is added after it.
    Reply get(const QByteArray& target, const QByteArray& hostValue, const QByteArray& extra = {})
    {
        return exchange(m_server.port(), "GET " + target + " HTTP/1.1\r\nHost: " + hostValue +
                                             "\r\nConnection: close\r\n" + extra + "\r\n");
    }
    // Copies the matching lines under the lock, so the caller never reads the list while the
    // callback appends to it.
    QStringList logLines(const QString& containing)
    {
        QMutexLocker lock(&m_logMutex);
        return m_log.filter(containing);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // 600 client sockets and the server's 600 in one process.
        QVERIFY2(raiseFileLimit() >= 1400, "the descriptor limit cannot be raised enough");
        // All served files live under data/, which the server is given as its data folder.
        m_data = m_tmp.filePath(QStringLiteral("data"));
        writeFile(m_data + QStringLiteral("/media/clip.webm"), QByteArray(3000, 'v'));
        writeFile(m_data + QStringLiteral("/other.m3u"), "#EXTM3U\n");
        writeFile(m_data + QStringLiteral("/.git/config"), "[remote] secret");
        writeFile(m_data + QStringLiteral("/media/.hidden"), "secret");
        writeFile(m_data + QStringLiteral("/.well-known/thing"), "secret");
        // A symlink to the dot folder, to check that the dot rule holds through links.
        QVERIFY(QFile::link(m_data + QStringLiteral("/.git"), m_data + QStringLiteral("/gitlink")));
        // The operator keeps the server's own files in the data folder.
        m_silent.start();
        // Waits until the host's thread is listening, because its port goes into the playlist
        // next.
        QTRY_VERIFY(m_silent.port() != 0);
        // The playlist has a local file channel, Klip, and a channel, sessiz, on the silent host.
        writeFile(m_data + QStringLiteral("/channels.m3u"),
                  "#EXTM3U\n#EXTINF:-1 tvg-id=\"klip\",Klip\nmedia/clip.webm\n"
                  "#EXTINF:-1 tvg-id=\"sessiz\",Sessiz\n#EXTVLCOPT:http-user-agent=Test/1.0\n"
                  "http://127.0.0.1:" +
                      QByteArray::number(m_silent.port()) + "/live.m3u8\n");
        writeFile(m_data + QStringLiteral("/duyurular.txt"), "Duyuru\n");
        writeFile(m_data + QStringLiteral("/guide.xml"), "<tv></tv>");
        // A link to the playlist under media/, to check that the configured-file rule holds
        // through links.
        QVERIFY(QFile::link(m_data + QStringLiteral("/channels.m3u"),
                            m_data + QStringLiteral("/media/alias.m3u")));
        m_accessLog = m_tmp.filePath(QStringLiteral("access.log"));

        ServerOptions o;
        o.dataDir = m_data;
        o.playlistFile = m_data + QStringLiteral("/channels.m3u");
        o.announcementsFile = m_data + QStringLiteral("/duyurular.txt");
        o.guideFile = m_data + QStringLiteral("/guide.xml");
        // The second entry is a comma-separated list of two host:port pairs in one string, as
        // hostMustNameTheServer checks.
        o.publicHosts = {QStringLiteral("tv.example"),
                         QStringLiteral("alt.example:8443,Other.Example:81")};
        o.accessLog = m_accessLog;
        o.log = [this](const QString& line) {
            QMutexLocker lock(&m_logMutex);
            m_log << line;
        };
        QVERIFY(m_server.start(o, EmbeddedServer::Access::Open));
    }

    // The figure that matters is the time printed; the bound only catches a
    // server that makes fresh requests wait for the crowd.
    void freshRequestWhileManyConnectionsAreOpen()
    {
        Load load(m_server.port(), host());
        // 500 idle and 100 slow connections are opened first, and their counts are checked, so the
        // load is really there before the timing starts.
        QCOMPARE(load.openIdle(500, "/hakkinda.asp", 5000), 500);
        QCOMPARE(load.openSlow(100), 100);
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 worst = 0;
        QList<qint64> times;
        for (int i = 0; i < 12; ++i) {
            // Every two seconds the slow connections get their next tick, so they stay in progress
            // while the fresh requests are timed.
            if (sinceTick.elapsed() >= 2000) {
                load.tickSlow();
                sinceTick.restart();
            }
            int status = 0;
            // timedGet gives microseconds, or a negative value when no answer comes within 5000
            // ms.
            const qint64 us = timedGet(m_server.port(), "/hakkinda.asp", host(), 5000, &status);
            QVERIFY2(us >= 0, "no answer within 5 s");
            QCOMPARE(status, 200);
            times << us;
            worst = std::max(worst, us);
            QTest::qWait(300);
        }
        std::sort(times.begin(), times.end());
        // With 12 sorted times, the median printed is the one at index 6.
        qInfo("500 idle + 100 slow connections open: fresh request median %.2f ms, worst %.2f ms",
              times[times.size() / 2] / 1000.0, worst / 1000.0);
        // 1000 * 1000 microseconds: one second.
        QVERIFY2(worst < 1000 * 1000, qPrintable(QString::number(worst / 1000.0)));
        // They were all really held open meanwhile, none refused.
        QCOMPARE(load.stillOpenIdle(), 500);
        QCOMPARE(load.stillOpenSlow(), 100);
    }

    void headerFloodIsRefusedCheaply()
    {
        int status = 0;
        qint64 sent = 0;
        // Sends header bytes up to 30 MiB and reports the bytes actually sent and the growth of
        // the resident set in KiB.
        const qint64 growthKib =
            headerFlood(m_server.port(), host(), 30ll * 1024 * 1024, &status, &sent);
        qInfo("header flood: %.1f MB sent before the server stopped reading, answer %d, resident "
              "set grew by %lld KiB",
              sent / 1e6, status, growthKib);
        // 431 is Request Header Fields Too Large; growth must stay under 4096 KiB, and a normal
        // page must still answer after the flood.
        QCOMPARE(status, 431);
        QVERIFY2(growthKib < 4 * 1024, qPrintable(QString::number(growthKib)));
        QCOMPARE(get("/hakkinda.asp", host()).status, 200);
    }

    void timeoutsCloseConnections()
    {
        // A server with an idle timeout of 1 s and a request timeout of 3 s, so both show within
        // seconds; it stops when it leaves scope.
        EmbeddedServer quick;
        ServerOptions o;
        o.dataDir = m_data;
        o.idleTimeoutSeconds = 1;
        o.requestTimeoutSeconds = 3;
        o.log = [](const QString&) {};
        QVERIFY(quick.start(o, EmbeddedServer::Access::Open));
        const QByteArray quickHost = "127.0.0.1:" + QByteArray::number(quick.port());

        // Silent after connecting, and silent after an answer: the idle timeout.
        Load silent(quick.port(), quickHost);
        QCOMPARE(silent.openIdle(1, "/hakkinda.asp", 2000), 1);
        // A connection that sends nothing at all, beside the idle one that got an answer first.
        const int bare = connectTo(quick.port());
        QVERIFY(bare >= 0);
        QElapsedTimer clock;
        clock.start();
        qint64 idleMs = -1, bareMs = -1;
        // Checks every 20 ms, for up to 5 s, until both closes are seen.
        while (clock.elapsed() < 5000 && (idleMs < 0 || bareMs < 0)) {
            QTest::qWait(20);
            if (idleMs < 0 && closedByPeer(silent.idle().front()))
                idleMs = clock.elapsed();
            if (bareMs < 0 && closedByPeer(bare))
                bareMs = clock.elapsed();
        }
        ::close(bare);
        qInfo("idle connections closed after %lld and %lld ms", idleMs, bareMs);
        // Both must last at least half a second, so a server that closes them at once fails.
        QVERIFY(idleMs >= 500 && bareMs >= 500);

        // A head that trickles in, never idle for long: the request timeout.
        Load slow(quick.port(), quickHost);
        QCOMPARE(slow.openSlow(3), 3);
        clock.restart();
        // Ticking every 400 ms keeps each gap well under the 1 s idle timeout, so only the 3 s
        // request timeout can cut them: hence at least 2500 ms.
        while (clock.elapsed() < 6000 && slow.stillOpenSlow() > 0) {
            slow.tickSlow();
            QTest::qWait(400);
        }
        qInfo("slow request heads cut after %lld ms", clock.elapsed());
        QCOMPARE(slow.stillOpenSlow(), 0);
        QVERIFY(clock.elapsed() >= 2500);

        // An answer that takes long (an endless radio) is no late request head.
        writeFile(m_data + QStringLiteral("/media/r.mp3"),
                  QByteArray::fromHex("fffb50c4") + QByteArray(20000, '\x55'));
        const int radio = connectTo(quick.port());
        // The file on disk is r.mp3 but is asked for as r.live.mp3; the loop below expects that
        // answer to keep flowing past the 3 s request timeout.
        QVERIFY(sendAll(radio,
                        "GET /data/media/r.live.mp3 HTTP/1.1\r\nHost: " + quickHost + "\r\n\r\n"));
        qint64 received = 0;
        clock.restart();
        while (clock.elapsed() < 4500) {
            pollfd p{radio, POLLIN, 0};
            ::poll(&p, 1, 100);
            char buffer[65536];
            const auto n = ::recv(radio, buffer, sizeof buffer, MSG_DONTWAIT);
            // A recv of 0 means the server closed the stream, which would mean the request timeout
            // cut a running answer.
            QVERIFY2(n != 0, "the stream was closed");
            if (n > 0)
                received += n;
        }
        ::close(radio);
        // Three seconds at once, then 8000 bytes a second.
        QVERIFY2(received > 50000, qPrintable(QString::number(received)));
    }

    void stopsWhileStreaming()
    {
        // A server of its own, so stopping it leaves the shared one running for the later tests.
        EmbeddedServer second;
        ServerOptions o;
        o.dataDir = m_data;
        o.log = [](const QString&) {};
        QVERIFY(second.start(o, EmbeddedServer::Access::Open));
        const QByteArray h = "127.0.0.1:" + QByteArray::number(second.port());
        writeFile(m_data + QStringLiteral("/media/r.mp3"),
                  QByteArray::fromHex("fffb50c4") + QByteArray(20000, '\x55'));
        std::vector<int> streams;
        for (int i = 0; i < 3; ++i) {
            streams.push_back(connectTo(second.port()));
            QVERIFY(sendAll(streams.back(),
                            "GET /data/media/r.live.mp3 HTTP/1.1\r\nHost: " + h + "\r\n\r\n"));
        }
        QTest::qWait(300); // paced now: resting between pieces
        QElapsedTimer clock;
        clock.start();
        // stop must return within 3 s with three paced streams resting, and each client must then
        // see its connection closed within 2 s.
        second.stop();
        qInfo("stopped with three paced streams in %lld ms", clock.elapsed());
        QVERIFY(clock.elapsed() < 3000);
        for (int fd : streams) {
            QVERIFY(msUntilClosed(fd, 2000) >= 0);
            ::close(fd);
        }
    }

    // A paced stream's provider runs on the network thread. A stop that comes while
    // it runs must still end its stream: left resting, it would outlive the stop
    // and the library aborts when stopped with a resting connection.
    void stopWhileAPacedProviderRuns()
    {
        // The /watch stream sets stopSeen once its writes fail, that is once the server is
        // stopping; the paced provider waits on it, so it is still running on the network thread
        // when the stop begins.
        std::promise<void> stopSeen;
        const std::shared_future<void> stopped = stopSeen.get_future().share();
        std::atomic<bool> providerWaits{false};
        http::HttpServer::Options o;
        // Requests for /watch run on a thread of their own, so the blocking provider does not hold
        // the network thread that the paced one needs.
        o.ownThread = [](const http::Request& req) { return req.rawPath() == "/watch"; };
        o.handler = [&](const http::Request& req, http::Response& res) {
            if (req.rawPath() == "/watch") {
                // Streams until its next piece is refused: the server stops.
                res.setBlockingProvider("text/plain", [&](qint64, http::DataSink& sink) {
                    // Static, so every call writes the same 16 KiB buffer.
                    static const QByteArray piece(16 * 1024, 'w');
                    if (sink.write(piece.constData(), piece.size()))
                        return true;
                    stopSeen.set_value();
                    return false;
                });
                return;
            }
            res.setPacedProvider("text/plain", [&](qint64 offset, http::DataSink& sink) {
                // The first call writes five bytes; the second waits for the stop, then calls
                // pause(10) and returns true, leaving the stream resting while the server stops.
                if (offset == 0)
                    return sink.write("first", 5);
                providerWaits = true;
                stopped.wait();
                sink.pause(10);
                return true;
            });
        };
        http::HttpServer server(std::move(o));
        const quint16 port = server.bind(QStringLiteral("127.0.0.1"), 0);
        QVERIFY(port != 0);
        // serve runs on its own thread until stop, called from the test thread, ends it.
        std::thread serving([&server] { server.serve(); });
        // A check that fails returns early: the server still stops (which also ends
        // the waiting provider) and its thread is joined.
        const auto finish = qScopeGuard([&] {
            // After the explicit join below, the thread is no longer joinable, so on the passing
            // path the guard does nothing.
            if (serving.joinable()) {
                server.stop();
                serving.join();
            }
        });
        const int watch = connectTo(port);
        QVERIFY(sendAll(watch, "GET /watch HTTP/1.1\r\nHost: x\r\n\r\n"));
        const int paced = connectTo(port);
        QVERIFY(sendAll(paced, "GET /paced HTTP/1.1\r\nHost: x\r\n\r\n"));
        // Retries until the paced provider is inside its wait, so the stop below lands while it
        // runs.
        QTRY_VERIFY(providerWaits.load());
        server.stop();
        serving.join();
        // The paced stream that was resting during the stop must still be closed.
        QVERIFY(msUntilClosed(paced, 2000) >= 0);
        ::close(watch);
        ::close(paced);
    }

    // Relayed streams wait for their host on threads of their own: pages go on.
    void relaysWaitingForTheirHostHoldNothingUp()
    {
        // The player page for the channel sessiz, whose JSON holds the relay address.
        const Reply page = get("/wmp_player2.asp?url=sessiz", host());
        QCOMPARE(page.status, 200);
        const QString address = QRegularExpression(QStringLiteral("\"url\":\"([^\"]*)\""))
                                    .match(QString::fromUtf8(page.body))
                                    .captured(1)
                                    .replace(QLatin1String("\\u0026"), QLatin1String("&"));
        QVERIFY2(address.startsWith(QLatin1String("/relay?")), qPrintable(address));
        std::vector<int> waiting;
        // Twelve relay requests, each left waiting for the silent host.
        for (int i = 0; i < 12; ++i) {
            waiting.push_back(connectTo(m_server.port()));
            QVERIFY(sendAll(waiting.back(), "GET " + address.toUtf8() +
                                                " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
        }
        QTest::qWait(300);
        int status = 0;
        // A page fetched during those waits must still answer within one second.
        const qint64 us = timedGet(m_server.port(), "/hakkinda.asp", host(), 3000, &status);
        qInfo("12 relays waiting for a silent host: a page in %.2f ms", us / 1000.0);
        QCOMPARE(status, 200);
        QVERIFY(us >= 0 && us < 1000 * 1000);
        for (int fd : waiting) {
            pollfd p{fd, POLLIN, 0};
            QCOMPARE(::poll(&p, 1, 0), 0); // still waiting, no answer yet
            ::close(fd);
        }
        // The host goes, and with it the relays' waits.
        m_silent.quit();
        // Once the host's thread ends, its listener goes and the relays' connections to it close;
        // the destructor's quit and wait later find it already finished.
        m_silent.wait();
    }

    void dotNamedPathsAreNeverServed_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        // The rows cover a dot folder, a dot file, .well-known, a dot encoded as %2e, a link into
        // a dot folder and the /vendor tree; only the last row is an ordinary file.
        QTest::newRow("git config") << QByteArray("/data/.git/config") << 404;
        QTest::newRow("hidden file") << QByteArray("/data/media/.hidden") << 404;
        QTest::newRow("well-known") << QByteArray("/data/.well-known/thing") << 404;
        QTest::newRow("encoded dot") << QByteArray("/data/%2egit/config") << 404;
        QTest::newRow("link into a dot folder") << QByteArray("/data/gitlink/config") << 404;
        QTest::newRow("vendor dot") << QByteArray("/vendor/.git/config") << 404;
        QTest::newRow("ordinary file") << QByteArray("/data/media/clip.webm") << 200;
    }
    void dotNamedPathsAreNeverServed()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        const Reply r = get(target, host());
        QCOMPARE(r.status, status);
        // Every secret file holds the word secret, so the body must not contain it, whatever the
        // status.
        QVERIFY(!r.body.contains("secret"));
    }

    void configuredFilesAreNeverServed_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        // The server's own playlist, announcements and guide are 404 under /data, even through the
        // media/alias.m3u link, while another list in the same folder is served.
        QTest::newRow("playlist") << QByteArray("/data/channels.m3u") << 404;
        QTest::newRow("playlist by a link") << QByteArray("/data/media/alias.m3u") << 404;
        QTest::newRow("announcements") << QByteArray("/data/duyurular.txt") << 404;
        QTest::newRow("guide") << QByteArray("/data/guide.xml") << 404;
        QTest::newRow("another list") << QByteArray("/data/other.m3u") << 200;
    }
    void configuredFilesAreNeverServed()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QCOMPARE(get(target, host()).status, status);
        // The pages still read them.
        QVERIFY(get("/zavrek_eng_v3/menu4.asp", host()).body.contains("Klip"));
    }

    void hostMustNameTheServer_data()
    {
        // The port of the shared server, for the rows that must name it.
        const QByteArray port = QByteArray::number(m_server.port());
        QTest::addColumn<QByteArray>("hostLine");
        QTest::addColumn<int>("status");
        QTest::newRow("listen address") << "Host: 127.0.0.1:" + port << 200;
        QTest::newRow("localhost") << "Host: localhost:" + port << 200;
        QTest::newRow("v6 loopback") << "Host: [::1]:" + port << 200;
        // An entry without a port stands for port 80 and matches in any letter case; each pair in
        // the comma list carries its own port.
        QTest::newRow("public host") << QByteArray("Host: tv.example") << 200;
        QTest::newRow("public host, port 80") << QByteArray("Host: TV.example:80") << 200;
        QTest::newRow("comma list, own port") << QByteArray("Host: alt.example:8443") << 200;
        QTest::newRow("comma list, second") << QByteArray("Host: other.example:81") << 200;
        // alt.example without a port is 421 because its listed port is 8443, and tv.example with
        // the server's port is 421 because that entry stands for port 80.
        QTest::newRow("comma list, wrong port") << QByteArray("Host: alt.example") << 421;
        QTest::newRow("public host, other port") << "Host: tv.example:" + port << 421;
        // Loopback names need the server's own port; anything after the port, a user@ before the
        // host and an empty value all get 421.
        QTest::newRow("no port") << QByteArray("Host: 127.0.0.1") << 421;
        QTest::newRow("other port") << QByteArray("Host: 127.0.0.1:1") << 421;
        QTest::newRow("rebinding name") << "Host: attacker.example:" + port << 421;
        QTest::newRow("junk after port") << "Host: 127.0.0.1:" + port + "@x" << 421;
        QTest::newRow("user before address") << "Host: evil@127.0.0.1:" + port << 421;
        QTest::newRow("user before localhost") << "Host: evil@localhost:" + port << 421;
        QTest::newRow("empty") << QByteArray("Host: ") << 421;
    }
    void hostMustNameTheServer()
    {
        QFETCH(QByteArray, hostLine);
        QFETCH(int, status);
        const Reply r = exchange(m_server.port(), "GET /hakkinda.asp HTTP/1.1\r\n" + hostLine +
                                                      "\r\nConnection: close\r\n\r\n");
        QCOMPARE(r.status, status);
        // A refused request must not get a site page, so its body must not contain the word
        // Zavrek.
        if (status == 421)
            QVERIFY(!r.body.contains("Zavrek"));
    }

    void requestWithoutHost()
    {
        // HTTP/1.0 may leave it out (no browser does); HTTP/1.1 may not.
        QCOMPARE(exchange(m_server.port(), "GET /hakkinda.asp HTTP/1.0\r\n\r\n").status, 200);
        QCOMPARE(
            exchange(m_server.port(), "GET /hakkinda.asp HTTP/1.1\r\nConnection: close\r\n\r\n")
                .status,
            400);
    }

    void pagesRefuseFraming()
    {
        // Any page will do: its policy header must forbid framing and keep default sources to the
        // page's own origin.
        const Reply r = get("/zavrek_tr_v3/menu4.asp", host());
        QCOMPARE(r.status, 200);
        // The header name is matched in lower case in the reply head.
        const QRegularExpression csp(QStringLiteral("\r\ncontent-security-policy: ([^\r]*)"));
        const QString policy = csp.match(QString::fromLatin1(r.head)).captured(1);
        QVERIFY2(policy.contains(QLatin1String("frame-ancestors 'none'")), qPrintable(policy));
        QVERIFY(policy.contains(QLatin1String("default-src 'self'")));
    }

    void headAnswersWithoutBody()
    {
        const Reply r =
            exchange(m_server.port(), "HEAD /data/media/clip.webm HTTP/1.1\r\nHost: " + host() +
                                          "\r\nConnection: close\r\n\r\n");
        QCOMPARE(r.status, 200);
        // HEAD gives the clip's length, the 3000 bytes written in initTestCase, and no body.
        QVERIFY(r.head.contains("\r\ncontent-length: 3000"));
        QVERIFY(r.body.isEmpty());
    }

    void accessLogInCombinedFormat_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("expected"); // the line after the time
        // \d+ stands where the size of a page may vary; the range row pins 206 and 100 bytes for
        // bytes=0-99.
        QTest::newRow("page") << QByteArray("/hakkinda.asp?a=1") << QByteArray()
                              << "\"GET /hakkinda.asp\\?a=1 HTTP/1.1\" 200 \\d+ \"-\" \"-\"";
        QTest::newRow("range") << QByteArray("/data/media/clip.webm")
                               << QByteArray("Range: bytes=0-99\r\nReferer: http://r.example/\r\n"
                                             "User-Agent: Test/1.0\r\n")
                               << "\"GET /data/media/clip.webm HTTP/1.1\" 206 100 "
                                  "\"http://r\\.example/\" \"Test/1\\.0\"";
        QTest::newRow("not found") << QByteArray("/data/.git/config") << QByteArray()
                                   << "\"GET /data/\\.git/config HTTP/1.1\" 404 \\d+ \"-\" \"-\"";
        // Refused before the library reads the request line's method and version.
        QTest::newRow("too many query fields")
            << QByteArray("/hakkinda.asp?" + QByteArray(150, '&')) << QByteArray()
            << "\"- /hakkinda\\.asp\\?&{150} -\" 414 12 \"-\" \"-\"";
        // Quotes and backslashes in the user agent are written to the log as \" and \\.
        QTest::newRow("quotes escaped")
            << QByteArray("/hakkinda.asp?q=%22") << QByteArray("User-Agent: a\"b\\c\r\n")
            << "\"GET /hakkinda.asp\\?q=%22 HTTP/1.1\" 200 \\d+ \"-\" \"a\\\\\"b\\\\\\\\c\"";
    }
    void accessLogInCombinedFormat()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, extra);
        QFETCH(QString, expected);
        const QByteArray marker =
            "Marker-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        get(target, host(), extra + "X-" + marker + ": 1\r\n");
        // The fixed part is the client address, two dashes and the time as [dd/Mon/yyyy:hh:mm:ss
        // +zzzz]; the row's own pattern follows and must end the line.
        const QRegularExpression line(
            QStringLiteral(
                "^127\\.0\\.0\\.1 - - \\[\\d\\d/[A-Z][a-z][a-z]/\\d{4}:\\d\\d:\\d\\d:\\d\\d "
                "[+-]\\d{4}\\] ") +
            expected + QStringLiteral("$"));
        QVERIFY(line.isValid());
        auto lastLine = [this] {
            QFile f(m_accessLog);
            if (!f.open(QIODevice::ReadOnly))
                return QString();
            const auto lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
            return lines.isEmpty() ? QString() : lines.last();
        };
        // Retries because the log line may be written after the reply has arrived; only the file's
        // last line is compared.
        QTRY_VERIFY2(line.match(lastLine()).hasMatch(), qPrintable(lastLine()));
    }

    // Its lines name the streams asked for, and a provider's stream names the user's
    // password: the log is the owner's alone, and what it holds is masked, however
    // often the address inside an address was escaped.
    void accessLogKeepsPasswords_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("panel stream") << QByteArray("/hakkinda.asp?u=http://h/john/s3cret/12.ts");
        QTest::newRow("panel stream, escaped")
            << QByteArray("/hakkinda.asp?u=http%3A%2F%2Fh%2Fjohn%2Fs3cret%2F12.ts");
        QTest::newRow("live, escaped twice") << QByteArray(
            "/relay?c=x&u=http%253A%252F%252Fh%252Flive%252Fjohn%252Fs3cret%252F1.ts");
    }
    void accessLogKeepsPasswords()
    {
        QFETCH(QByteArray, target);
        // A marker made of the time and the row's tag, sent as the User-Agent, so the row's own
        // line can be found in the log.
        const QByteArray marker = "Marker-" +
                                  QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                                  QByteArray(QTest::currentDataTag()).replace(' ', '-');
        get(target, host(), "User-Agent: " + marker + "\r\n");
        auto logged = [this, &marker] {
            QFile f(m_accessLog);
            if (!f.open(QIODevice::ReadOnly))
                return QByteArray();
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.contains(marker))
                    return line;
            return QByteArray();
        };
        QTRY_VERIFY(!logged().isEmpty());
        // The password s3cret must not appear in that line, neither plain nor escaped once or
        // twice.
        QVERIFY2(!logged().contains("s3cret"), logged().constData());
    }

    void accessLogIsTheOwnersAlone()
    {
        QCOMPARE(get("/hakkinda.asp", host()).status, 200);
        QTRY_VERIFY(QFileInfo(m_accessLog).size() > 0);
        // Any read or write bit for group or others fails the check; the owner's bits are not
        // checked.
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(m_accessLog).permissions() & others, QFileDevice::Permissions());
    }

    // A log that cannot be written costs nothing but lost lines and one report.
    void accessLogFailureIsReportedOnce()
    {
        // Every write to /dev/full fails with no space left; where the device does not exist, the
        // test is skipped.
        if (!QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("no /dev/full");
        QStringList reports;
        QMutex mutex;
        {
            // Scoped, so the server stops before the reports are counted; the callback writes to
            // reports and mutex, which live outside this scope.
            EmbeddedServer full;
            ServerOptions o;
            o.dataDir = m_data;
            o.accessLog = QStringLiteral("/dev/full");
            o.log = [&](const QString& line) {
                QMutexLocker lock(&mutex);
                reports << line;
            };
            QVERIFY(full.start(o, EmbeddedServer::Access::Open));
            const QByteArray h = "127.0.0.1:" + QByteArray::number(full.port());
            // Five requests, each meant to add a log line; all of them must still be answered with
            // 200 while the log fails.
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(exchange(full.port(), "GET /hakkinda.asp HTTP/1.1\r\nHost: " + h +
                                                   "\r\nConnection: close\r\n\r\n")
                             .status,
                         200);
                QTest::qWait(50);
            }
        }
        QMutexLocker lock(&mutex);
        // Exactly one report mentions the failed write, not one per lost line.
        QCOMPARE(reports.filter(QStringLiteral("cannot write")).size(), 1);
    }
};

// The connection tests need no GUI, so they run without a QApplication.
QTEST_GUILESS_MAIN(TestServerConnections)
#include "tst_server_connections.moc"
