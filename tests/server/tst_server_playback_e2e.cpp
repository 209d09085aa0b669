// The bundled channels in the real web engine: the menu page's click sets the
// protocol title, and the player page started from it really plays every sample
// channel without a click: the live H.264/AAC HLS channel and the endless MP3
// radio for ten seconds each, the endless raw MPEG-TS channel (through mpegts.js)
// past its loop point, the others briefly.

#include "service/embeddedserver.h"
#include "vocabulary/titlecodec.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

#include "support/e2epages.h"

using namespace zavrek;
using namespace zavrek::server;

class TestServerPlaybackE2e : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    EmbeddedServer m_server;
    // A stream host of another site that sends no CORS headers, as many IPTV hosts.
    EmbeddedServer m_otherHost;
    // One engine page per pane, reused by every row: starting pages is the slow part.
    std::unique_ptr<QWebEngineView> m_menu;
    std::unique_ptr<QWebEngineView> m_player;

private slots:
    void initTestCase()
    {
        auto options = ServerOptions::defaults();
        // The test set-up makes both: missing, the set-up is broken, not the test.
        QVERIFY2(QFileInfo::exists(options.dataDir + QStringLiteral("/media/canli/loop.m3u8")),
                 "sample media missing: run server/tools/make_sample_media.sh");
        QVERIFY2(QFileInfo::exists(options.vendorDir + QStringLiteral("/hls.min.js")),
                 "hls.js missing: run npm install");
        // The bundled list, and two channels of the test's own: an HLS radio and a
        // "stream" the engine cannot decode (a picture).
        QVERIFY(m_otherHost.start(ServerOptions::defaults(), EmbeddedServer::Access::Open));
        const QByteArray other = m_otherHost.baseUrl().toUtf8();
        QFile bundled(options.playlistFile);
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        QVERIFY(m_tmp.isValid());
        QFile list(m_tmp.filePath(QStringLiteral("channels.m3u")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(bundled.readAll());
        list.write("#EXTINF:-1 tvg-id=\"hls.radyo\" radio=\"true\",HLS Radyo\n"
                   "media/canli/live.m3u8\n"
                   "#EXTINF:-1 tvg-id=\"bozuk\",Bozuk\nmedia/logo-hls.png\n");
        list.write("#EXTINF:-1 tvg-id=\"uzak.hls\",Uzak HLS\n" + other +
                   "/data/media/canli/live.m3u8\n"
                   "#EXTINF:-1 tvg-id=\"uzak.ts\",Uzak TS\n" +
                   other + "/data/media/haber.live.ts\n");
        list.close();
        options.playlistFile = list.fileName();
        QVERIFY(m_server.start(options, EmbeddedServer::Access::Open));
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
        m_otherHost.stop();
    }

    // What the engine says about the codecs IPTV channels use, written to the log.
    void engineDecodesH264AndAac()
    {
        QVERIFY(loadPage(*m_player, m_server.baseUrl() + QStringLiteral("/hakkinda.asp"), 15000));
        const QString probe = QStringLiteral(
            "(function(){var v=document.createElement('video');var t={"
            "mp4:v.canPlayType('video/mp4; codecs=\"avc1.4d401e, mp4a.40.2\"'),"
            "mse:window.MediaSource?MediaSource.isTypeSupported('video/mp4; codecs=\"avc1.4d401e, "
            "mp4a.40.2\"'):false,"
            "mp3:v.canPlayType('audio/mpeg'),"
            "vp9:window.MediaSource?MediaSource.isTypeSupported('video/mp4; "
            "codecs=\"vp09.00.10.08, "
            "opus\"'):false,"
            "ts:v.canPlayType('video/mp2t'),hls:v.canPlayType('application/vnd.apple.mpegurl')};"
            "return JSON.stringify(t);})()");
        const QString answer = runJs(*m_player, probe).toString();
        qInfo("engine media support: %s", qPrintable(answer));
        QVERIFY2(answer.contains(QLatin1String("\"mse\":true")), qPrintable(answer));
        QVERIFY2(!answer.contains(QLatin1String("\"mp4\":\"\"")), qPrintable(answer));
        // What the README says does not play.
        QVERIFY2(answer.contains(QLatin1String("\"ts\":\"\"")), qPrintable(answer));
    }

    void channelPlays_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("seconds"); // of playback the test waits for
        QTest::newRow("live h264 hls") << "zavrek.canli" << 10.0;
        QTest::newRow("endless mp3 radio") << "zavrek.ritim" << 10.0;
        QTest::newRow("vp9 opus hls") << "zavrek.acik" << 0.5;
        QTest::newRow("webm video") << "zavrek.studio" << 0.5;
        QTest::newRow("h264 mp4") << "zavrek.klip" << 0.5;
        QTest::newRow("opus radio") << "zavrek.ezgi" << 0.5;
        // Past the end of its 24 s file, which the server sends again with its clock
        // moved on: a clock going back makes the player drop everything after it.
        QTest::newRow("endless raw mpeg-ts") << "zavrek.haber" << 26.0;
    }
    void channelPlays()
    {
        QFETCH(QString, id);
        QFETCH(double, seconds);
        QWebEngineView& menu = *m_menu;
        QVERIFY(
            loadPage(menu, m_server.baseUrl() + QStringLiteral("/zavrek_tr_v3/menu4.asp"), 15000));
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
        QVERIFY(loadPage(
            player, m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=") + title.mid(3),
            15000));
        const QString state = QStringLiteral("window.zavrekPlayer.state");
        const QString time = QStringLiteral("document.getElementById('media').currentTime");
        QTRY_VERIFY2_WITH_TIMEOUT(
            runJs(player, state).toString() == QLatin1String("playing"),
            qPrintable(
                runJs(player, QStringLiteral("JSON.stringify(window.zavrekPlayer)")).toString()),
            15000);
        const double first = runJs(player, time).toDouble();
        QTRY_VERIFY_WITH_TIMEOUT(runJs(player, time).toDouble() > first + seconds,
                                 int(seconds * 1000) + 10000);
        QCOMPARE(runJs(player, state).toString(), QStringLiteral("playing"));
    }

    // The page's scripts may not read a host that sends no CORS headers; the page
    // takes the stream through the server's relay instead, without a click.
    void hostWithoutCorsPlaysThroughTheRelay_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("live hls") << "uzak.hls";
        QTest::newRow("raw mpeg-ts") << "uzak.ts";
    }
    void hostWithoutCorsPlaysThroughTheRelay()
    {
        QFETCH(QString, id);
        QWebEngineView& player = *m_player;
        QVERIFY(loadPage(player, m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=") + id,
                         15000));
        const QString time = QStringLiteral("document.getElementById('media').currentTime");
        QTRY_VERIFY2_WITH_TIMEOUT(
            runJs(player, time).toDouble() > 3.0,
            qPrintable(
                runJs(player, QStringLiteral("JSON.stringify(window.zavrekPlayer)")).toString()),
            40000);
        QVERIFY(runJs(player, QStringLiteral("window.zavrekPlayer.relayed")).toBool());
        QCOMPARE(runJs(player, QStringLiteral("window.zavrekPlayer.attempts")).toInt(), 0);
    }

    // Folding a group is no selection: the program would hide the player.
    void groupClickSetsNoTitle()
    {
        QWebEngineView& menu = *m_menu;
        QVERIFY(
            loadPage(menu, m_server.baseUrl() + QStringLiteral("/zavrek_tr_v3/menu4.asp"), 15000));
        QTest::qWait(300);
        QSignalSpy titles(&menu, &QWebEngineView::titleChanged);
        QVERIFY(
            runJs(menu, QStringLiteral("var h = document.querySelector('.group-head'); h.click(); "
                                       "h.parentElement.classList.contains('closed')"))
                .toBool());
        runJs(menu, QStringLiteral("document.querySelector('.group-head').click()"));
        QTest::qWait(500);
        QVERIFY2(titles.isEmpty(), qPrintable(titles.value(0).value(0).toString()));
        QCOMPARE(menu.title(), QStringLiteral("TV"));
    }

    QString playerState()
    {
        return runJs(*m_player, QStringLiteral("window.zavrekPlayer.state")).toString();
    }
    QVariant media(const QString& property)
    {
        return runJs(*m_player, QStringLiteral("document.getElementById('media').") + property);
    }

    void liveChannelShowsLiveBadge()
    {
        QVERIFY(loadPage(*m_player,
                         m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=zavrek.canli"),
                         15000));
        QTRY_COMPARE_WITH_TIMEOUT(playerState(), QStringLiteral("playing"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(*m_player, QStringLiteral("document.body.classList.contains('onair') && "
                                            "document.body.offsetWidth > 300 && "
                                            "getComputedStyle(document.getElementById('livebadge'))"
                                            ".display !== 'none'"))
                .toBool(),
            5000);
        QVERIFY(!runJs(*m_player, QStringLiteral("!!document.querySelector('.radio')")).toBool());
    }

    void hlsRadioShowsTheRadioCard()
    {
        QVERIFY(loadPage(*m_player,
                         m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=hls.radyo"),
                         15000));
        QTRY_COMPARE_WITH_TIMEOUT(playerState(), QStringLiteral("playing"), 15000);
        const QString card =
            runJs(*m_player, QStringLiteral("document.getElementById('media').tagName + ' ' + "
                                            "document.querySelector('.radio').offsetWidth"))
                .toString();
        QVERIFY2(card.startsWith(QLatin1String("AUDIO ")) && card.mid(6).toInt() > 300,
                 qPrintable(card));
    }

    // Keys reach the page while the pane has focus; the volume follows the user
    // to the next channel.
    void keysAndRememberedVolume()
    {
        QVERIFY(loadPage(*m_player,
                         m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=zavrek.klip"),
                         15000));
        QTRY_COMPARE_WITH_TIMEOUT(playerState(), QStringLiteral("playing"), 15000);
        runJs(*m_player, QStringLiteral("localStorage.removeItem('zavrek.volume');"
                                        "document.getElementById('media').volume = 1"));
        m_player->setFocus();
        QWidget* keys = m_player->focusProxy() ? m_player->focusProxy() : m_player.get();
        QTest::keyClick(keys, Qt::Key_Down);
        QTest::keyClick(keys, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(media(QStringLiteral("volume")).toDouble() - 0.8) < 0.01,
                                 3000);
        QTest::keyClick(keys, Qt::Key_M);
        QTRY_VERIFY_WITH_TIMEOUT(media(QStringLiteral("muted")).toBool(), 3000);
        QTest::keyClick(keys, Qt::Key_M);
        QTRY_VERIFY_WITH_TIMEOUT(!media(QStringLiteral("muted")).toBool(), 3000);
        QTest::keyClick(keys, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(media(QStringLiteral("paused")).toBool(), 3000);
        // A paused stream is not a dropped one.
        QTest::qWait(1500);
        QCOMPARE(playerState(), QStringLiteral("playing"));
        QTest::keyClick(keys, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!media(QStringLiteral("paused")).toBool(), 3000);

        QVERIFY(loadPage(*m_player,
                         m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=zavrek.ezgi"),
                         15000));
        QTRY_COMPARE_WITH_TIMEOUT(playerState(), QStringLiteral("playing"), 15000);
        QVERIFY(qAbs(media(QStringLiteral("volume")).toDouble() - 0.8) < 0.01);
    }

    // A stream the engine cannot decode is said to be so, in the page's language,
    // and not tried again and again.
    void unsupportedFormatIsSaidOnce()
    {
        QVERIFY(loadPage(*m_player,
                         m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=bozuk"), 15000));
        QTRY_COMPARE_WITH_TIMEOUT(playerState(), QStringLiteral("unsupported"), 15000);
        const QString shown =
            runJs(*m_player, QStringLiteral("document.getElementById('msg').innerText")).toString();
        QVERIFY2(shown.contains(QStringLiteral("Biçim desteklenmiyor")) ||
                     shown.contains(QStringLiteral("Format not supported")),
                 qPrintable(shown));
        QTest::qWait(4000);
        QCOMPARE(playerState(), QStringLiteral("unsupported"));
        QCOMPARE(runJs(*m_player, QStringLiteral("window.zavrekPlayer.restarts")).toInt(), 0);
    }

    void brokenStreamShowsMessageAndRetries()
    {
        // A channel whose address does not exist: the message and the back-off.
        QWebEngineView& player = *m_player;
        QVERIFY(loadPage(player,
                         m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=zavrek.studio"),
                         15000));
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
