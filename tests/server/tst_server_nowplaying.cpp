// The server's menu titles fed to the program's own title protocol: a channel
// whose name holds a category word ("Show TV") starts playback, the player address
// the program builds opens that channel on the server, and the name reaches the
// now-playing line; group clicks and the menu's own title leave it alone.

#include "base/programstate.h"
#include "content/escaping.h"
#include "htmltext.h"
#include "playback/fullscreencontroller.h"
#include "playback/playbackcontroller.h"
#include "playback/playbackview.h"
#include "service/embeddedserver.h"
#include "support/fakebrowserpane.h"
#include "support/fakes.h"
#include "vocabulary/titlecodec.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zavrek;
using namespace zavrek::server;

namespace {

class RecordingView final : public PlaybackView
{
public:
    void setPlayerFrameVisible(bool visible) override { playerVisible = visible; }
    void setAnnouncementFrameVisible(bool) override {}
    void setNowPlayingCaption(const QString& caption) override { this->caption = caption; }
    void setFullScreenButtonShown(bool shown) override { fullScreen = shown; }
    bool playerVisible = false;
    bool fullScreen = false;
    QString caption;
};

} // namespace

class TestServerNowPlaying : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    EmbeddedServer m_server;
    QNetworkAccessManager m_net;

    // A real HTTP client, as the engine asks: the fragment stays on this side.
    QPair<int, QString> fetch(const QString& url)
    {
        QNetworkReply* reply = m_net.get(QNetworkRequest(QUrl(url)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !done.wait(5000))
            return {0, {}};
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString body = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return {status, body};
    }

    QMap<QString, QString> menuTitles(const QString& html)
    {
        QMap<QString, QString> out; // name shown in the menu -> title
        for (const auto& c : menuChannels(html)) {
            const QJsonArray row = c.toArray();
            const QString title = row.at(0).toString();
            // The name shown is the title's, unless the page was given it apart.
            const QString name = row.size() > 5
                                     ? row.at(5).toString()
                                     : title.mid(title.indexOf(QLatin1String("*son#baslik=")) + 12);
            out.insert(name, title);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QFile f(m_tmp.filePath(QStringLiteral("list.m3u")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#EXTM3U\n"
                               "#EXTINF:-1 tvg-id=\"ShowTV.tr\" group-title=\"Ulusal\",Show TV\n"
                               "https://tv.example/show/index.m3u8\n"
                               "#EXTINF:-1 group-title=\"Radyo\",Kral Müzik\n"
                               "https://radio.example/kral.mp3\n")
                    .toUtf8());
        f.close();
        ServerOptions o;
        o.playlistFile = f.fileName();
        o.dataDir = m_tmp.path();
        o.log = [](const QString&) {};
        QVERIFY(m_server.start(o, EmbeddedServer::Access::Open));
    }

    void channelNameReachesNowPlaying_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stream");
        QTest::newRow("tv") << "Show TV"
                            << "https://tv.example/show/index.m3u8";
        QTest::newRow("music") << "Kral Müzik"
                               << "https://radio.example/kral.mp3";
    }
    void channelNameReachesNowPlaying()
    {
        QFETCH(QString, name);
        QFETCH(QString, stream);
        const QString base = m_server.baseUrl();
        const auto menuPage = fetch(base + QStringLiteral("/zavrek_tr_v3/menu4.asp"));
        QCOMPARE(menuPage.first, 200);
        const QString title = menuTitles(menuPage.second).value(name);
        QVERIFY2(!title.isEmpty(), qPrintable(menuPage.second.left(300)));

        ProgramState state;
        state.language = QStringLiteral("Turkish");
        state.bases.content = state.bases.ticker = state.bases.video = base;
        FakeBrowserPane banner, menu, centre, news, player, ticker;
        RecordingView view;
        FakeExternalBrowser browser;
        PlaybackController controller(
            state, {&banner, &menu, &centre, &news, &player, &ticker}, view, browser,
            [](auto&&...) {}, nullptr, [] { return 1; });
        view.caption = QStringLiteral("Lütfen");

        // The menu page's own first title and a group click are category titles.
        controller.onMenuTitle(QStringLiteral("TV"));
        controller.onMenuTitle(QStringLiteral("Radyo"));
        controller.onMenuTitle(title);
        QVERIFY(view.playerVisible);
        const QString playerUrl = player.lastNavigation();
        QCOMPARE(playerUrl, base + QStringLiteral("/wmp_player2.asp?url=") + title.mid(3));

        const auto playerPage = fetch(playerUrl);
        QCOMPARE(playerPage.first, 200);
        QVERIFY(playerPage.second.contains(html::jsString(stream)));

        controller.onPlayerComplete(playerUrl);
        QVERIFY(view.fullScreen);
        QCOMPARE(QString(view.caption).remove(QChar(0x200D)), name);
        QVERIFY(view.caption != name); // the category word is disarmed, not gone

        // A later group click keeps the name.
        controller.onMenuTitle(QStringLiteral("TV"));
        controller.onPlayerComplete(playerUrl);
        QCOMPARE(QString(view.caption).remove(QChar(0x200D)), name);
    }

    // Content-server addresses shorter than 16 characters, or typed in capitals
    // (the engine reports the host in lower case): the player page stays in the
    // pane, full screen gets the channel's id, and the caption names it.
    void playerPageStaysWithAnyBase_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("location"); // where the engine says the pane is
        QTest::newRow("short") << "http://tv.lan"
                               << "http://tv.lan/wmp_player2.asp?url=";
        QTest::newRow("capitals") << "http://TV.LAN:8080"
                                  << "http://tv.lan:8080/wmp_player2.asp?url=";
        QTest::newRow("long") << "http://content.example.org"
                              << "http://content.example.org/wmp_player2.asp?url=";
    }
    void playerPageStaysWithAnyBase()
    {
        QFETCH(QString, base);
        QFETCH(QString, location);
        const auto menuPage = fetch(m_server.baseUrl() + QStringLiteral("/zavrek_tr_v3/menu4.asp"));
        const QString title = menuTitles(menuPage.second).value("Show TV");
        QVERIFY(!title.isEmpty());

        ProgramState state;
        state.language = QStringLiteral("Turkish");
        state.bases.content = state.bases.ticker = state.bases.video = base;
        FakeBrowserPane banner, menu, centre, news, player, ticker;
        RecordingView view;
        FakeExternalBrowser browser;
        PlaybackController controller(
            state, {&banner, &menu, &centre, &news, &player, &ticker}, view, browser,
            [](auto&&...) {}, nullptr, [] { return 1; });
        menu.emitTitle(title);
        QCOMPARE(player.lastNavigation(),
                 base + QStringLiteral("/wmp_player2.asp?url=") + title.mid(3));

        // The player page loads and sets its own title, as it does.
        player.setLocation(location + QUrl::toPercentEncoding(title.mid(3), "*=#"));
        player.clearLog();
        player.emitTitle(QStringLiteral("Zavrek - Show TV"));
        QVERIFY2(browser.opened.isEmpty(), qPrintable(browser.opened.join(' ')));
        QVERIFY(!player.m_log.contains(QStringLiteral("goBack")));

        controller.onPlayerComplete(player.locationUrl());
        QVERIFY(view.fullScreen);
        QCOMPARE(QString(view.caption).remove(QChar(0x200D)), QStringLiteral("Show TV"));
        QCOMPARE(FullScreenController::videoId(controller.selectionHolder().text()),
                 QStringLiteral("showtv.tr"));
    }
};

QTEST_GUILESS_MAIN(TestServerNowPlaying)
#include "tst_server_nowplaying.moc"
