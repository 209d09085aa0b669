// Drops and recovery in the real web engine: the player page plays the live HLS
// channel and the endless radio through an origin of the test's own (a loopback
// proxy in front of the reference server) that, for ten seconds each, answers
// errors, stalls in the middle of a response, and resets connections. While the
// origin is down the page shows its waiting or retry state and asks no more than
// once a second on average; once it is back, the stream plays again within 15 s.

#include "service/embeddedserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include "support/e2epages.h"

using namespace zavrek;
using namespace zavrek::server;

namespace {

// Closes a connection with a reset instead of an orderly close.
void reset(QTcpSocket* socket)
{
    if (!socket)
        return;
    const linger now{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    socket->abort();
}

// The stream's origin as the player sees it: passes everything on to the server
// behind it, or fails in one of three ways.
class FaultyOrigin final : public QObject
{
public:
    enum class Mode
    {
        Pass,
        Errors, // 503 to every request; open responses are cut
        Stall,  // responses stop after their first bytes and the connection stays open
        Reset,  // connections are reset, new and open ones
    };

    FaultyOrigin()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &FaultyOrigin::accept);
        m_server.listen(QHostAddress::LocalHost);
    }
    // The server behind it, which starts knowing the origin's name (it answers
    // only to names it is told of).
    void setUpstream(quint16 port) { m_upstream = port; }
    QString hostName() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    QString base() const { return QStringLiteral("http://") + hostName(); }
    int requests() const { return m_requests; }

    void setMode(Mode mode)
    {
        m_mode = mode;
        // Closing a socket may report its end at once, which edits the list.
        const auto links = m_links;
        for (const auto& link : links) {
            if (mode == Mode::Stall)
                link->frozen = true;
            if (mode != Mode::Errors && mode != Mode::Reset)
                continue;
            if (link->upstream)
                link->upstream->abort();
            if (mode == Mode::Reset)
                reset(link->client);
            else if (link->client)
                link->client->abort();
            m_links.removeAll(link);
        }
    }

private:
    struct Link
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray request;
        qint64 budget = -1; // bytes of response still passed on; -1: no limit
        bool frozen = false;
    };

    void accept()
    {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            client->setParent(this);
            if (m_mode == Mode::Reset) {
                ++m_requests;
                reset(client);
                client->deleteLater();
                continue;
            }
            auto link = std::make_shared<Link>();
            link->client = client;
            m_links << link;
            connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link); });
            connect(client, &QTcpSocket::disconnected, this, [this, link] { drop(link); });
        }
    }

    void drop(const std::shared_ptr<Link>& link)
    {
        if (link->upstream)
            link->upstream->abort();
        if (link->client)
            link->client->deleteLater();
        m_links.removeAll(link);
    }

    void fromClient(const std::shared_ptr<Link>& link)
    {
        link->request += link->client->readAll();
        for (;;) {
            const auto end = link->request.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray one = link->request.left(end + 4);
            link->request.remove(0, end + 4);
            ++m_requests;
            switch (m_mode) {
            case Mode::Errors:
                link->client->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                    "Connection: close\r\n\r\n");
                link->client->disconnectFromHost();
                return;
            case Mode::Reset:
                reset(link->client);
                return;
            case Mode::Stall:
                link->budget = 1500; // the headers and a little of the body
                [[fallthrough]];
            case Mode::Pass:
                forward(link, one);
                break;
            }
        }
    }

    void forward(const std::shared_ptr<Link>& link, const QByteArray& request)
    {
        if (!link->upstream) {
            auto* up = new QTcpSocket(this);
            link->upstream = up;
            connect(up, &QTcpSocket::readyRead, this, [this, link] { fromUpstream(link); });
            connect(up, &QTcpSocket::disconnected, this, [link] {
                if (link->client && !link->frozen)
                    link->client->disconnectFromHost();
            });
            up->connectToHost(QHostAddress::LocalHost, m_upstream);
        }
        link->upstream->write(request);
    }

    void fromUpstream(const std::shared_ptr<Link>& link)
    {
        QByteArray data = link->upstream->readAll();
        if (link->frozen || !link->client)
            return;
        if (link->budget >= 0) {
            data = data.left(link->budget);
            link->budget -= data.size();
            if (link->budget <= 0)
                link->frozen = true;
        }
        link->client->write(data);
    }

    QTcpServer m_server;
    quint16 m_upstream = 0;
    Mode m_mode = Mode::Pass;
    int m_requests = 0;
    QList<std::shared_ptr<Link>> m_links;
};

} // namespace

class TestServerDropsE2e : public QObject
{
    Q_OBJECT

private:
    EmbeddedServer m_server;
    std::unique_ptr<FaultyOrigin> m_origin;
    std::unique_ptr<QWebEngineView> m_player;

    QString state()
    {
        return runJs(*m_player, QStringLiteral("window.zavrekPlayer.state")).toString();
    }
    double time()
    {
        return runJs(*m_player, QStringLiteral("document.getElementById('media').currentTime"))
            .toDouble();
    }
    // Playing with the clock of the media moving on.
    bool playsFor(double seconds, int withinMs)
    {
        QElapsedTimer clock;
        clock.start();
        double from = -1;
        while (clock.elapsed() < withinMs) {
            const bool playing = state() == QLatin1String("playing");
            const double now = time();
            if (!playing)
                from = -1;
            else if (from < 0)
                from = now;
            else if (now >= from + seconds)
                return true;
            QTest::qWait(200);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        const auto options = ServerOptions::defaults();
        if (!QFileInfo::exists(options.dataDir + QStringLiteral("/media/canli/loop.m3u8")))
            QFAIL("sample media missing: the build makes it (server/tools/make_sample_media.sh)");
        if (!QFileInfo::exists(options.vendorDir + QStringLiteral("/hls.min.js")))
            QFAIL("hls.js missing: the test set-up installs it (npm install)");
        m_origin = std::make_unique<FaultyOrigin>();
        auto served = options;
        served.publicHosts = {m_origin->hostName()};
        QVERIFY(m_server.start(served, EmbeddedServer::Access::Open));
        m_origin->setUpstream(m_server.port());
        m_player = std::make_unique<QWebEngineView>();
        m_player->setGeometry(10, 10, 468, 370);
        m_player->show();
    }

    void cleanupTestCase()
    {
        m_player.reset();
        m_origin.reset();
        m_server.stop();
    }

    void recoversFromDrops_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("live h264 hls") << "zavrek.canli";
        QTest::newRow("endless mp3 radio") << "zavrek.ritim";
        QTest::newRow("endless raw mpeg-ts") << "zavrek.haber";
    }
    void recoversFromDrops()
    {
        QFETCH(QString, id);
        QSignalSpy done(m_player.get(), &QWebEngineView::loadFinished);
        m_player->load(QUrl(m_origin->base() + QStringLiteral("/wmp_player2.asp?url=") + id));
        QVERIFY(done.wait(15000));
        QVERIFY(playsFor(2, 15000));

        using Mode = FaultyOrigin::Mode;
        const QList<QPair<Mode, QString>> drops = {
            {Mode::Errors, "errors"}, {Mode::Stall, "stall"}, {Mode::Reset, "reset"}};
        for (const auto& [mode, name] : drops) {
            const int before = m_origin->requests();
            m_origin->setMode(mode);
            QElapsedTimer clock;
            clock.start();
            QSet<QString> seen;
            while (clock.elapsed() < 10000) {
                seen << state();
                QTest::qWait(250);
            }
            const int requests = m_origin->requests() - before;
            m_origin->setMode(Mode::Pass);
            clock.restart();
            const bool back = playsFor(1, 15000);
            qInfo("%s, %s: %d requests in 10 s down, states %s; playing again after %.1f s",
                  qPrintable(id), qPrintable(name), requests,
                  qPrintable(QStringList(seen.values()).join(u',')), clock.elapsed() / 1000.0);
            QVERIFY2(seen.contains(QStringLiteral("retrying")) ||
                         seen.contains(QStringLiteral("buffering")),
                     qPrintable(name));
            QVERIFY2(requests <= 10, qPrintable(name + u' ' + QString::number(requests)));
            QVERIFY2(back, qPrintable(name));
        }
    }
};

int main(int argc, char** argv)
{
    // As the program runs the engine.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-features=MediaSessionService,HardwareMediaKeyHandling --process-per-site "
            "--autoplay-policy=no-user-gesture-required");
    QApplication app(argc, argv);
    TestServerDropsE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_drops_e2e.moc"
