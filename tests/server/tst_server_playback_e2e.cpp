// The bundled channels in the real web engine: the menu page's click sets the
// protocol title, and the player page started from it really plays every sample
// channel (video, HLS, two radios) without a click.

#include "embeddedserver.h"
#include "protocol.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

using namespace zavrek::server;

namespace {

QVariant runJs(QWebEngineView& view, const QString& script)
{
    QVariant result;
    QEventLoop loop;
    view.page()->runJavaScript(script, [&](const QVariant& r) {
        result = r;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

bool load(QWebEngineView& view, const QString& url)
{
    QSignalSpy done(&view, &QWebEngineView::loadFinished);
    view.load(QUrl(url));
    return done.wait(15000) && done.first().first().toBool();
}

} // namespace

class TestServerPlaybackE2e : public QObject
{
    Q_OBJECT

private:
    EmbeddedServer m_server;
    // One engine page per pane, reused by every row: starting pages is the slow part.
    std::unique_ptr<QWebEngineView> m_menu;
    std::unique_ptr<QWebEngineView> m_player;

private slots:
    void initTestCase()
    {
        const auto options = ServerOptions::defaults();
        if (!QFileInfo::exists(options.dataDir + QStringLiteral("/media/hls/index.m3u8")))
            QSKIP("sample media missing: run server/tools/make_sample_media.sh");
        if (!QFileInfo::exists(options.vendorDir + QStringLiteral("/hls.min.js")))
            QSKIP("hls.js missing: run npm install");
        QVERIFY(m_server.start(options));
        m_menu = std::make_unique<QWebEngineView>();
        m_menu->setGeometry(490, 10, 295, 353);
        m_menu->show();
        m_player = std::make_unique<QWebEngineView>();
        m_player->setGeometry(10, 10, 468, 370);
        m_player->show();
    }

    void cleanupTestCase()
    {
        m_player.reset();
        m_menu.reset();
        m_server.stop();
    }

    void channelPlays_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("webm video") << "zavrek.studio";
        QTest::newRow("hls") << "zavrek.canli";
        QTest::newRow("opus radio") << "zavrek.ezgi";
        QTest::newRow("mp3 radio") << "zavrek.ritim";
    }
    void channelPlays()
    {
        QFETCH(QString, id);
        QWebEngineView& menu = *m_menu;
        QVERIFY(load(menu, m_server.baseUrl() + QStringLiteral("/zavrek_tr_v3/menu4.asp")));
        QSignalSpy titles(&menu, &QWebEngineView::titleChanged);
        runJs(menu, QStringLiteral("document.querySelectorAll('.ch').forEach(function(b){"
                                   "if (b.dataset.id === '%1') b.click(); })")
                        .arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(!titles.isEmpty(), 5000);
        const QString title = titles.last().first().toString();
        QVERIFY2(title.startsWith(QStringLiteral("id=") + id), qPrintable(title));
        QVERIFY(!protocol::containsCategoryWord(title));

        // What the program does with the title: the player address is the title
        // from its fourth character, appended without escaping.
        QWebEngineView& player = *m_player;
        QVERIFY(load(player,
                     m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=") + title.mid(3)));
        const QString probe =
            QStringLiteral("JSON.stringify({t: document.getElementById('media').currentTime,"
                           " s: window.zavrekPlayer.state})");
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(player, probe).toString().contains(QLatin1String("\"playing\"")), 15000);
        const double first =
            runJs(player, QStringLiteral("document.getElementById('media').currentTime"))
                .toDouble();
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(player, QStringLiteral("document.getElementById('media').currentTime"))
                    .toDouble() > first + 0.5,
            10000);
    }

    void brokenStreamShowsMessageAndRetries()
    {
        // A channel whose address does not exist: the message and the back-off.
        QWebEngineView& player = *m_player;
        QVERIFY(load(player,
                     m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=zavrek.studio")));
        runJs(player,
              QStringLiteral("document.getElementById('media').src = '/data/media/missing.webm'"));
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(player, QStringLiteral("window.zavrekPlayer.state")).toString() ==
                QLatin1String("retrying"),
            10000);
        const QString shown =
            runJs(player, QStringLiteral("document.getElementById('msg').innerText")).toString();
        QVERIFY2(shown.contains(QStringLiteral("yeniden denenecek")) ||
                     shown.contains(QStringLiteral("Trying again")),
                 qPrintable(shown));
        // The retry opens the channel's own address again and it plays.
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(player, QStringLiteral("window.zavrekPlayer.state")).toString() ==
                QLatin1String("playing"),
            15000);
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
    TestServerPlaybackE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_playback_e2e.moc"
