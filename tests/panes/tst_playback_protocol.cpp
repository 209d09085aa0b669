/*
 * Drives PlaybackController through a rig of fake panes and views, emitting titles, completions
 * and errors as the panes would. A title from WebBrowser2 becomes the selection; a selection
 * containing "id=" sends WebBrowser5 to the player page, and every change of selection reloads the
 * banner in WebBrowser1 with the current token. When the player page completes, the now-playing
 * caption is taken from the programme title and passed to the callback the rig records. A last
 * rule sends some addresses out to the external browser and makes the pane go back, only while the
 * selection holds "?id=".
 */
#include "app/programstate.h"
#include "panes/playbackcontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakeplaybackviews.h"
#include "support/fakes.h"

#include <QtTest>

#include <memory>

namespace {

const QString kBase = QStringLiteral("http://content.zavrek.test");
// The initial now-playing caption; rows that produce no call expect it unchanged.
const QString kCaption0 = QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz");

// The main window's panes and what the protocol shows, all fakes.
struct Rig
{
    // WebBrowser4 and WebBrowser5 start hidden, and the token lambda reads the rig's field, so a
    // test can change the banner token later.
    explicit Rig(const QString& base = kBase)
    {
        state.bases.content = base;
        state.showNowPlaying = QStringLiteral("1");
        PlaybackController::Panes panes;
        panes.WebBrowser1 = &wb1;
        panes.WebBrowser2 = &wb2;
        panes.WebBrowser3 = &wb3;
        panes.WebBrowser4 = &wb4;
        panes.WebBrowser5 = &wb5;
        panes.altyaziweb = &ticker;
        wb5.setVisible(false);
        wb4.setVisible(false);
        // Every now-playing call is appended to calls with its six arguments, so tests can check
        // both whether it was told and with what.
        controller = std::make_unique<PlaybackController>(
            state, panes, view, browser,
            [this](const QString& first, const QString& third, const QString& second,
                   const QString& fourth, const QString& format, std::int16_t enable) {
                calls.append({first, third, second, fourth, format, enable});
            },
            nullptr, [this] { return token; });
        // Logs are cleared after construction so only what a test triggers is compared.
        clearLogs();
    }

    void clearLogs()
    {
        for (FakeBrowserPane* p : {&wb1, &wb2, &wb3, &wb4, &wb5, &ticker})
            p->clearLog();
        view.log.clear();
    }

    // With the default token 4242 this is the content base, the banner page and a query ending in
    // "a=4242".
    QString bannerUrl() const
    {
        return state.bases.content + QStringLiteral("/reklamgoster_728_v35.asp?zavrekreklam=1&a=") +
               QString::number(token);
    }

    ProgramState state;
    FakeBrowserPane wb1{QStringLiteral("WebBrowser1")};
    FakeBrowserPane wb2{QStringLiteral("WebBrowser2")};
    FakeBrowserPane wb3{QStringLiteral("WebBrowser3")};
    FakeBrowserPane wb4{QStringLiteral("WebBrowser4")};
    FakeBrowserPane wb5{QStringLiteral("WebBrowser5")};
    FakeBrowserPane ticker{QStringLiteral("altyaziweb")};
    FakePlaybackView view;
    FakeExternalBrowser browser;
    QList<NowPlayingCall> calls;
    // Fixed so that expected banner URLs can be built in advance.
    int token = 4242;
    std::unique_ptr<PlaybackController> controller;
};

} // namespace

class TestPlaybackProtocol : public QObject
{
    Q_OBJECT

private slots:
    void menuTitle_data();
    void menuTitle();
    void selectionStepsInOrder();
    void selectionHandledInsideAssignment();
    void failingStepsDoNotStopTheOthers();
    void repeatedTitleAndClose();
    void playerCompletion_data();
    void playerCompletion();
    void outsideLocation_data();
    void outsideLocation();
    void outsidePageOpensOneWindow();
};

void TestPlaybackProtocol::menuTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text3");     // expected Text3, which starts as "previous"
    QTest::addColumn<QString>("playerUrl"); // empty: the player is not sent anywhere

    const QString player = kBase + QStringLiteral("/wmp_player2.asp?url=");
    // The player address is the title minus its first three characters whenever "id=" occurs
    // anywhere in it: "Kanal id=7 baslik=Yedi" gives "al id=7 baslik=Yedi", and "xid=abc" gives
    // "=abc".
    QTest::newRow("id=abc") << "id=abc"
                            << "id=abc" << player + "abc";
    QTest::newRow("xid: three characters go whatever they are") << "xid=abc"
                                                                << "xid=abc" << player + "=abc";
    QTest::newRow("id= later in the title")
        << "Kanal id=7 baslik=Yedi"
        << "Kanal id=7 baslik=Yedi" << player + "al id=7 baslik=Yedi";
    QTest::newRow("baslik without id") << "baslik=Haberler"
                                       << "baslik=Haberler" << QString();
    // Rows keeping "previous" hold a category word (TV, Müzik, Muzik, Radyo); such a title is not
    // stored as programme title, yet with "id=" it still plays, and lower-case "muzik" is no
    // category.
    QTest::newRow("category word TV") << "baslik=Kanal TV"
                                      << "previous" << QString();
    QTest::newRow("Müzik is a category") << "Müzik"
                                         << "previous" << QString();
    QTest::newRow("muzik lower case is not") << "muzik"
                                             << "muzik" << QString();
    QTest::newRow("Muzik without dots is a category") << "Pop Muzik"
                                                      << "previous" << QString();
    QTest::newRow("category with id still plays") << "id=r1 Radyo"
                                                  << "previous" << player + "r1 Radyo";
    // The match on "id=" is case-sensitive.
    QTest::newRow("ID upper case does not play") << "ID=abc"
                                                 << "ID=abc" << QString();
    // An empty title is stored as it is: selection and programme title become empty and nothing
    // plays.
    QTest::newRow("empty title") << QString() << QString() << QString();
}

void TestPlaybackProtocol::menuTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, text3);
    QFETCH(QString, playerUrl);

    Rig rig;
    // Text1 starts as "menu" so that every row, the empty title included, is a real change and
    // triggers the steps; Text3 starts as "previous" to show whether it is overwritten.
    rig.controller->Text1().setText(QStringLiteral("menu"));
    rig.controller->Text3().setText(QStringLiteral("previous"));
    rig.clearLogs();

    rig.wb2.emitTitle(title);

    QCOMPARE(rig.controller->selection(), title);
    QCOMPARE(rig.controller->lastProgrammeTitle(), text3);
    const bool plays = !playerUrl.isEmpty();
    // Playing means the player pane got exactly the player URL and was shown with its frame,
    // WebBrowser3 was blanked and the ticker refreshed; otherwise none of these happen.
    QCOMPARE(rig.wb5.navigations(), plays ? QStringList{playerUrl} : QStringList{});
    QCOMPARE(rig.wb5.isVisible(), plays);
    QCOMPARE(rig.view.playerFrameVisible, plays);
    QCOMPARE(rig.wb3.navigations(), plays ? QStringList{"about:blank"} : QStringList{});
    QCOMPARE(rig.ticker.m_log, plays ? QStringList{"refresh"} : QStringList{});
    // The banner is reloaded at every change of the selection.
    QCOMPARE(rig.wb1.navigations(), QStringList{rig.bannerUrl()});
    QVERIFY(!rig.wb4.isVisible());
    QVERIFY(!rig.view.announcementFrameVisible);
}

void TestPlaybackProtocol::selectionStepsInOrder()
{
    Rig rig;
    rig.wb2.emitTitle(QStringLiteral("id=abc"));

    // The logs fix the order of steps: each pane is hidden before it is moved or loaded, and the
    // player is raised and shown before navigate2 loads it.
    QCOMPARE(rig.wb4.m_log, (QStringList{"hide", "navigate about:blank"}));
    QCOMPARE(rig.wb5.m_log, (QStringList{"hide", "zorder", "show",
                                         "navigate2 " + kBase + "/wmp_player2.asp?url=abc"}));
    QCOMPARE(rig.view.log, (QStringList{"picbox5 hide", "picbox6 hide", "picbox6 show"}));

    // A following selection without "id=" hides the player without unloading it.
    rig.clearLogs();
    rig.wb2.emitTitle(QStringLiteral("baslik=Haberler"));
    QCOMPARE(rig.wb5.m_log, QStringList{"hide"});
    QCOMPARE(rig.view.log, (QStringList{"picbox5 hide", "picbox6 hide"}));
    QVERIFY(rig.wb3.navigations().isEmpty());
}

void TestPlaybackProtocol::selectionHandledInsideAssignment()
{
    Rig rig;
    rig.controller->Text3().setText(QStringLiteral("old"));
    QString text3WhenShown;
    // Captures the programme title at the moment picbox6 is shown, during the selection steps.
    rig.view.observer = [&](const QString& entry) {
        if (entry == QLatin1String("picbox6 show"))
            text3WhenShown = rig.controller->lastProgrammeTitle();
    };
    rig.wb2.emitTitle(QStringLiteral("id=abc"));
    // The selection steps ran before the title became the programme title.
    QCOMPARE(text3WhenShown, QStringLiteral("old"));
    QCOMPARE(rig.controller->lastProgrammeTitle(), QStringLiteral("id=abc"));
}

void TestPlaybackProtocol::failingStepsDoNotStopTheOthers()
{
    Rig rig;
    // With three panes set to fail, each step is still attempted: the player log holds all four of
    // its entries, and the ticker and banner steps still happen.
    rig.wb3.setFailing(true);
    rig.wb4.setFailing(true);
    rig.wb5.setFailing(true);
    rig.wb2.emitTitle(QStringLiteral("id=abc"));

    QCOMPARE(rig.wb5.m_log.size(), 4); // every player step was still tried
    QVERIFY(rig.view.playerFrameVisible);
    QCOMPARE(rig.ticker.m_log, QStringList{"refresh"});
    QCOMPARE(rig.wb1.navigations(), QStringList{rig.bannerUrl()});
}

void TestPlaybackProtocol::repeatedTitleAndClose()
{
    Rig rig;
    rig.wb2.emitTitle(QStringLiteral("id=abc"));
    rig.clearLogs();

    // The holder notifies only on a real change: the same title again does nothing.
    rig.wb2.emitTitle(QStringLiteral("id=abc"));
    QVERIFY(rig.wb1.m_log.isEmpty());
    QVERIFY(rig.wb5.m_log.isEmpty());

    // A failed player page does not touch the selection: the same title still
    // does not restart playback, a different one does.
    rig.wb5.emitError(QStringLiteral("http://x"));
    QCOMPARE(rig.controller->selection(), QStringLiteral("id=abc"));

    // The close sequence empties the selection: player hidden, banner reloaded.
    rig.controller->kapat();
    QCOMPARE(rig.controller->selection(), QString());
    QCOMPARE(rig.wb5.m_log, QStringList{"hide"});
    QVERIFY(!rig.view.playerFrameVisible);
    QCOMPARE(rig.wb1.navigations(), QStringList{rig.bannerUrl()});
    // Closing empties only the selection; the programme title keeps the last one played.
    QCOMPARE(rig.controller->lastProgrammeTitle(), QStringLiteral("id=abc"));
}

void TestPlaybackProtocol::playerCompletion_data()
{
    QTest::addColumn<QString>("text3");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("command7");
    QTest::addColumn<QString>("caption"); // expected nowplaying
    QTest::addColumn<int>("enable");      // expected call: -1 publish, 0 clear, 1 none

    const QString player = kBase + QStringLiteral("/wmp_player2.asp?url=abc");
    // The caption is what follows the first "baslik=" up to the end of Text3: "baslik=A baslik=B"
    // gives "A baslik=B", "id=abc baslik=" gives "".
    QTest::newRow("publish") << "id=abc baslik=Kanal 7"
                             << "1" << player << true << "Kanal 7" << -1;
    // With the setting "0" the call still comes, with enable 0 and empty text and format, clearing
    // the line; the view's caption is set all the same.
    QTest::newRow("setting off clears the line") << "id=abc baslik=Kanal 7"
                                                 << "0" << player << true << "Kanal 7" << 0;
    // command7 is shown only for the player page; about:blank and the error page hide it but still
    // publish.
    QTest::newRow("blank page still refreshes") << "baslik=Haberler"
                                                << "1"
                                                << "about:blank" << false << "Haberler" << -1;
    QTest::newRow("error page") << "baslik=Haberler"
                                << "1" << kBase + "/hata450x350.asp" << false << "Haberler" << -1;
    QTest::newRow("first baslik only") << "baslik=A baslik=B"
                                       << "1" << player << true << "A baslik=B" << -1;
    QTest::newRow("empty programme name") << "id=abc baslik="
                                          << "1" << player << true << "" << -1;
    // Without a case-matching "baslik=" nothing is published and the caption keeps its initial
    // text.
    QTest::newRow("no baslik: nothing told") << "id=abc"
                                             << "1" << player << true << kCaption0 << 1;
    QTest::newRow("Baslik upper case") << "Baslik=X"
                                       << "1" << player << true << kCaption0 << 1;
}

void TestPlaybackProtocol::playerCompletion()
{
    QFETCH(QString, text3);
    QFETCH(QString, show);
    QFETCH(QString, url);
    QFETCH(bool, command7);
    QFETCH(QString, caption);
    QFETCH(int, enable);

    Rig rig;
    rig.state.showNowPlaying = show;
    rig.controller->Text3().setText(text3);
    // The button starts in the opposite state so the check sees a change made by the completion.
    rig.view.setFullScreenButtonShown(!command7);
    rig.wb5.emitComplete(url);

    QCOMPARE(rig.view.command7Shown, command7);
    QCOMPARE(rig.controller->fullScreenButtonShown(), command7);
    QCOMPARE(rig.view.nowplaying, caption);
    // enable 1 in the table means no call at all.
    if (enable == 1) {
        QVERIFY(rig.calls.isEmpty());
        return;
    }
    QCOMPARE(rig.calls.size(), 1);
    const NowPlayingCall& call = rig.calls.first();
    QCOMPARE(call.enable, std::int16_t(enable));
    // The first argument is a fixed prefix; the second carries the caption and the format a
    // pattern only when publishing.
    QCOMPARE(call.first, QStringLiteral("Zavrek "));
    QCOMPARE(call.second, enable ? caption : QString());
    QCOMPARE(call.format, enable ? QStringLiteral("{0} - {1}") : QString());
    QCOMPARE(call.third, QString());
    QCOMPARE(call.fourth, QString());
}

void TestPlaybackProtocol::outsideLocation_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("sentOut");

    // A selection containing "?id=" turns the rule on; rows without it keep every location in its
    // pane.
    const QString video = QStringLiteral("id=v?id=12*son");
    QTest::newRow("own page") << kBase << video << kBase + "/wmp_player2.asp?url=x" << false;
    QTest::newRow("about:blank") << kBase << video << "about:blank" << false;
    // "https" sorts after "http:" because 's' comes after ':', so even the content host over https
    // counts as outside.
    QTest::newRow("secure scheme sorts after")
        << kBase << video << "https://content.zavrek.test/" << true;
    QTest::newRow("other host sorting after")
        << kBase << video << "http://www.example.com/" << true;
    // An ordering, not an equality test: a host sorting before the base stays.
    QTest::newRow("other host sorting before") << kBase << video << "http://abc.example/" << false;
    QTest::newRow("no ?id= in the selection") << kBase << "id=abc"
                                              << "https://www.example.com/" << false;
    QTest::newRow("?id without =") << kBase << "id=v?idx"
                                   << "https://www.example.com/" << false;
    // Under an https base, an http address on the same host sorts before it and stays.
    QTest::newRow("http page under https base")
        << "https://content.zavrek.test" << video << "http://content.zavrek.test/x" << false;
    QTest::newRow("short base: own page longer than it")
        << "http://c.test" << video << "http://c.test/menu" << true;
    QTest::newRow("empty location") << kBase << video << QString() << false;
}

void TestPlaybackProtocol::outsideLocation()
{
    QFETCH(QString, base);
    QFETCH(QString, selection);
    QFETCH(QString, location);
    QFETCH(bool, sentOut);

    Rig rig(base);
    rig.controller->Text1().setText(selection);
    // WebBrowser1, 3 and 5 are checked one by one; a sent-out address goes to the external browser
    // once and the pane is told to go back.
    for (FakeBrowserPane* pane : {&rig.wb1, &rig.wb3, &rig.wb5}) {
        rig.clearLogs();
        rig.browser.opened.clear();
        pane->setLocation(location);
        pane->emitTitle(QStringLiteral("whatever"));
        QCOMPARE(rig.browser.opened, sentOut ? QStringList{location} : QStringList{});
        QCOMPARE(pane->m_log, sentOut ? QStringList{"goBack"} : QStringList{});
    }
    // The menu's and ticker's own titles never trigger the rule.
    rig.browser.opened.clear();
    rig.ticker.setLocation(location);
    rig.ticker.emitTitle(QStringLiteral("t"));
    QVERIFY(rig.browser.opened.isEmpty());
}

void TestPlaybackProtocol::outsidePageOpensOneWindow()
{
    Rig rig;
    rig.controller->Text1().setText(QStringLiteral("id=v?id=12*son"));
    const QString outside = QStringLiteral("https://www.example.com/");
    rig.wb1.setLocation(outside);
    rig.clearLogs();

    // A page that keeps changing its title (and has nowhere to go back to)
    // opens one browser window, though the pane is sent back every time.
    rig.wb1.emitTitle(QStringLiteral("1"));
    rig.wb1.emitComplete(outside);
    rig.wb1.emitTitle(QStringLiteral("2"));
    rig.wb1.emitTitle(QStringLiteral("3"));
    QCOMPARE(rig.browser.opened, QStringList{outside});
    QCOMPARE(rig.wb1.m_log, (QStringList{"goBack", "goBack", "goBack"}));

    // Once the pane has shown another page, the same address goes out again.
    rig.wb1.emitComplete(kBase + QStringLiteral("/banner.asp"));
    rig.wb1.setLocation(outside);
    rig.wb1.emitTitle(QStringLiteral("4"));
    QCOMPARE(rig.browser.opened, (QStringList{outside, outside}));
    // Each pane keeps its own record.
    rig.wb3.setLocation(outside);
    rig.wb3.emitTitle(QStringLiteral("x"));
    QCOMPARE(rig.browser.opened.size(), 3);
}

QTEST_GUILESS_MAIN(TestPlaybackProtocol)
#include "tst_playback_protocol.moc"
