/*
 * Drives PlaybackController through fake panes, a fake view and a fake browser to pin down how
 * menu titles are handled. It checks how a title becomes the selection and the programme title,
 * and which panes are hidden, raised, shown, blanked or navigated, and in what order. It also
 * checks what the player's completion publishes as the now-playing line, and when a pane on an
 * outside address is sent back and the address handed to the browser. Rig wires the controller so
 * now-playing lines land in calls and the banner token comes from token, then clears every log so
 * each test sees only its own effects. The address rules of ExternalBrowser are tested directly as
 * static functions.
 */
#include "base/programstate.h"
#include "playback/playbackcontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakeplaybackviews.h"
#include "support/fakes.h"

#include <QtTest>

#include <memory>

namespace {

// Content base for every Rig unless a test passes another one.
const QString kBase = QStringLiteral("http://content.zavrek.test");
// Caption the view is expected to hold in rows where the player's completion publishes nothing.
const QString kCaption0 = QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz");

// The main window's panes and what the protocol shows, all fakes.
struct Rig
{
    // Player and news start hidden so a test can see them become visible; showNowPlaying "1" turns
    // publishing on unless a test changes it.
    explicit Rig(const QString& base = kBase)
    {
        state.bases.content = base;
        state.showNowPlaying = QStringLiteral("1");
        PlaybackController::Panes panes;
        panes.banner = &banner;
        panes.menu = &menu;
        panes.centre = &centre;
        panes.news = &news;
        panes.player = &player;
        panes.ticker = &ticker;
        player.setVisible(false);
        news.setVisible(false);
        // The now-playing sink appends each line to calls, and the banner token is read from token
        // through the lambda, so bannerUrl can predict the banner address.
        controller = std::make_unique<PlaybackController>(
            state, panes, view, browser, [this](const NowPlaying& line) { calls.append(line); },
            nullptr, [this] { return token; });
        // Drops whatever construction itself logged.
        clearLogs();
    }

    void clearLogs()
    {
        for (FakeBrowserPane* p : {&banner, &menu, &centre, &news, &player, &ticker})
            p->clearLog();
        view.log.clear();
    }

    // Expected banner address after a selection change: the content base, the banner page and the
    // token, e.g. ending in &a=4242 for the default token.
    QString bannerUrl() const
    {
        return state.bases.content + QStringLiteral("/reklamgoster_728_v35.asp?zavrekreklam=1&a=") +
               QString::number(token);
    }

    ProgramState state;
    FakeBrowserPane banner{QStringLiteral("bannerPane")};
    FakeBrowserPane menu{QStringLiteral("menuPane")};
    FakeBrowserPane centre{QStringLiteral("centrePane")};
    FakeBrowserPane news{QStringLiteral("newsPane")};
    FakeBrowserPane player{QStringLiteral("playerPane")};
    FakeBrowserPane ticker{QStringLiteral("tickerPane")};
    FakePlaybackView view;
    FakeExternalBrowser browser;
    QList<NowPlaying> calls;
    // Read by the controller through the lambda each time it is needed, so a test may change it
    // before a selection.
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
    void openableAddresses_data();
    void openableAddresses();
    void unopenedAddressIsNotMarkedSent();
};

void TestPlaybackProtocol::menuTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>(
        "programmeTitle");                  // expected programme title, which starts as "previous"
    QTest::addColumn<QString>("playerUrl"); // empty: the player is not sent anywhere

    // The player address is this prefix plus the title from its fourth character on, whatever
    // those first three are: "xid=abc" gives "=abc", and "Kanal id=7 baslik=Yedi" gives "al id=7
    // baslik=Yedi".
    const QString player = kBase + QStringLiteral("/wmp_player2.asp?url=");
    QTest::newRow("id=abc") << "id=abc"
                            << "id=abc" << player + "abc";
    QTest::newRow("xid: three characters go whatever they are") << "xid=abc"
                                                                << "xid=abc" << player + "=abc";
    QTest::newRow("id= later in the title")
        << "Kanal id=7 baslik=Yedi"
        << "Kanal id=7 baslik=Yedi" << player + "al id=7 baslik=Yedi";
    QTest::newRow("baslik without id") << "baslik=Haberler"
                                       << "baslik=Haberler" << QString();
    // Category titles (containing TV, Müzik or Muzik) still become the selection but leave the
    // programme title at "previous"; lower-case "muzik" is not a category.
    QTest::newRow("category word TV") << "baslik=Kanal TV"
                                      << "previous" << QString();
    QTest::newRow("Müzik is a category") << "Müzik"
                                         << "previous" << QString();
    QTest::newRow("muzik lower case is not") << "muzik"
                                             << "muzik" << QString();
    QTest::newRow("Muzik without dots is a category") << "Pop Muzik"
                                                      << "previous" << QString();
    // A category title that contains id= still sends the player, although the programme title
    // stays unchanged.
    QTest::newRow("category with id still plays") << "id=r1 Radyo"
                                                  << "previous" << player + "r1 Radyo";
    QTest::newRow("ID upper case does not play") << "ID=abc"
                                                 << "ID=abc" << QString();
    QTest::newRow("empty title") << QString() << QString() << QString();
}

void TestPlaybackProtocol::menuTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, programmeTitle);
    QFETCH(QString, playerUrl);

    // A prior selection and programme title, then cleared logs, so the title below is a real
    // change and only its effects are logged.
    Rig rig;
    rig.controller->selectionHolder().setText(QStringLiteral("menu"));
    rig.controller->programmeTitleHolder().setText(QStringLiteral("previous"));
    rig.clearLogs();

    rig.menu.emitTitle(title);

    QCOMPARE(rig.controller->selection(), title);
    QCOMPARE(rig.controller->lastProgrammeTitle(), programmeTitle);
    const bool plays = !playerUrl.isEmpty();
    // Player navigation, player visibility, the player frame, the centre blanking and the ticker
    // refresh all follow whether the title played.
    QCOMPARE(rig.player.navigations(), plays ? QStringList{playerUrl} : QStringList{});
    QCOMPARE(rig.player.isVisible(), plays);
    QCOMPARE(rig.view.playerFrameVisible, plays);
    QCOMPARE(rig.centre.navigations(), plays ? QStringList{"about:blank"} : QStringList{});
    QCOMPARE(rig.ticker.m_log, plays ? QStringList{"refresh"} : QStringList{});
    // The banner is reloaded at every change of the selection.
    QCOMPARE(rig.banner.navigations(), QStringList{rig.bannerUrl()});
    // News and the announcement frame stay hidden for every title.
    QVERIFY(!rig.news.isVisible());
    QVERIFY(!rig.view.announcementFrameVisible);
}

void TestPlaybackProtocol::selectionStepsInOrder()
{
    Rig rig;
    rig.menu.emitTitle(QStringLiteral("id=abc"));

    // The exact logs fix the order: news is hidden before it is blanked, and the player is hidden,
    // raised and shown before its navigation.
    QCOMPARE(rig.news.m_log, (QStringList{"hide", "navigate about:blank"}));
    QCOMPARE(rig.player.m_log, (QStringList{"hide", "zorder", "show",
                                            "navigate2 " + kBase + "/wmp_player2.asp?url=abc"}));
    QCOMPARE(rig.view.log, (QStringList{"newsFrame hide", "playerFrame hide", "playerFrame show"}));

    // A following selection without "id=" hides the player without unloading it.
    rig.clearLogs();
    rig.menu.emitTitle(QStringLiteral("baslik=Haberler"));
    QCOMPARE(rig.player.m_log, QStringList{"hide"});
    QCOMPARE(rig.view.log, (QStringList{"newsFrame hide", "playerFrame hide"}));
    // Without id= the centre is not blanked either.
    QVERIFY(rig.centre.navigations().isEmpty());
}

void TestPlaybackProtocol::selectionHandledInsideAssignment()
{
    Rig rig;
    rig.controller->programmeTitleHolder().setText(QStringLiteral("old"));
    QString text3WhenShown;
    // The observer samples the programme title at the moment the player frame is shown.
    rig.view.observer = [&](const QString& entry) {
        if (entry == QLatin1String("playerFrame show"))
            text3WhenShown = rig.controller->lastProgrammeTitle();
    };
    rig.menu.emitTitle(QStringLiteral("id=abc"));
    // The selection steps ran before the title became the programme title.
    QCOMPARE(text3WhenShown, QStringLiteral("old"));
    QCOMPARE(rig.controller->lastProgrammeTitle(), QStringLiteral("id=abc"));
}

void TestPlaybackProtocol::failingStepsDoNotStopTheOthers()
{
    Rig rig;
    // Each failing pane logs its attempts with a "failed" prefix.
    rig.centre.setFailing(true);
    rig.news.setFailing(true);
    rig.player.setFailing(true);
    // Each of these panes throws at its first operation of every step.
    rig.menu.emitTitle(QStringLiteral("id=abc"));

    // Every player step was still tried; within a step, a throw ends that step
    // (the pane that could not come to the front is not shown either).
    QCOMPARE(rig.player.m_log,
             (QStringList{"failed hide", "failed zorder",
                          "failed navigate2 " + kBase + "/wmp_player2.asp?url=abc"}));
    QCOMPARE(rig.centre.m_log, QStringList{"failed navigate about:blank"});
    QCOMPARE(rig.news.m_log, (QStringList{"failed hide", "failed navigate about:blank"}));
    // The steps after the failing ones ran, and so did the rest of the title handling.
    QVERIFY(rig.view.playerFrameVisible);
    // The ticker refresh and the banner reload come after the failing steps and still ran.
    QCOMPARE(rig.ticker.m_log, QStringList{"refresh"});
    QCOMPARE(rig.banner.navigations(), QStringList{rig.bannerUrl()});
    QCOMPARE(rig.controller->lastProgrammeTitle(), QStringLiteral("id=abc"));
}

void TestPlaybackProtocol::repeatedTitleAndClose()
{
    Rig rig;
    rig.menu.emitTitle(QStringLiteral("id=abc"));
    rig.clearLogs();

    // The holder notifies only on a real change: the same title again does nothing.
    rig.menu.emitTitle(QStringLiteral("id=abc"));
    QVERIFY(rig.banner.m_log.isEmpty());
    QVERIFY(rig.player.m_log.isEmpty());

    // A failed player page does not touch the selection: the same title still
    // does not restart playback, a different one does.
    rig.player.emitError(QStringLiteral("http://x"));
    // The selection still holds the last title after the error.
    QCOMPARE(rig.controller->selection(), QStringLiteral("id=abc"));

    // The close sequence empties the selection: player hidden, banner reloaded.
    rig.controller->closeProgram();
    QCOMPARE(rig.controller->selection(), QString());
    QCOMPARE(rig.player.m_log, QStringList{"hide"});
    QVERIFY(!rig.view.playerFrameVisible);
    QCOMPARE(rig.banner.navigations(), QStringList{rig.bannerUrl()});
    // Closing does not touch the programme title: it keeps the last one.
    QCOMPARE(rig.controller->lastProgrammeTitle(), QStringLiteral("id=abc"));
}

void TestPlaybackProtocol::playerCompletion_data()
{
    QTest::addColumn<QString>("programmeTitle");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("fullScreenButton");
    QTest::addColumn<QString>("caption"); // expected now-playing caption
    QTest::addColumn<int>("enable");      // expected call: -1 publish, 0 clear, 1 none

    const QString player = kBase + QStringLiteral("/wmp_player2.asp?url=abc");
    // The caption is everything after the first "baslik=": "id=abc baslik=Kanal 7" gives "Kanal
    // 7", and "baslik=A baslik=B" gives "A baslik=B".
    QTest::newRow("publish") << "id=abc baslik=Kanal 7"
                             << "1" << player << true << "Kanal 7" << -1;
    // With showNowPlaying "0" a line is still sent, but as a clearing one with enable 0.
    QTest::newRow("setting off clears the line") << "id=abc baslik=Kanal 7"
                                                 << "0" << player << true << "Kanal 7" << 0;
    // The blank page and the error page leave the full-screen button hidden; the player page shows
    // it.
    QTest::newRow("blank page still refreshes") << "baslik=Haberler"
                                                << "1"
                                                << "about:blank" << false << "Haberler" << -1;
    QTest::newRow("error page") << "baslik=Haberler"
                                << "1" << kBase + "/hata450x350.asp" << false << "Haberler" << -1;
    QTest::newRow("first baslik only") << "baslik=A baslik=B"
                                       << "1" << player << true << "A baslik=B" << -1;
    QTest::newRow("empty programme name") << "id=abc baslik="
                                          << "1" << player << true << "" << -1;
    // Without a lower-case "baslik=" nothing is published and the caption stays at kCaption0.
    QTest::newRow("no baslik: nothing told") << "id=abc"
                                             << "1" << player << true << kCaption0 << 1;
    QTest::newRow("Baslik upper case") << "Baslik=X"
                                       << "1" << player << true << kCaption0 << 1;
}

void TestPlaybackProtocol::playerCompletion()
{
    QFETCH(QString, programmeTitle);
    QFETCH(QString, show);
    QFETCH(QString, url);
    QFETCH(bool, fullScreenButton);
    QFETCH(QString, caption);
    QFETCH(int, enable);

    Rig rig;
    rig.state.showNowPlaying = show;
    rig.controller->programmeTitleHolder().setText(programmeTitle);
    // The button starts in the opposite state, so the check proves the completion set it.
    rig.view.setFullScreenButtonShown(!fullScreenButton);
    rig.player.emitComplete(url);

    QCOMPARE(rig.view.fullScreenButtonShown, fullScreenButton);
    QCOMPARE(rig.controller->fullScreenButtonShown(), fullScreenButton);
    QCOMPARE(rig.view.nowPlaying, caption);
    // enable 1 means no call at all; -1 and 0 are compared with the call's own enable field.
    if (enable == 1) {
        QVERIFY(rig.calls.isEmpty());
        return;
    }
    QCOMPARE(rig.calls.size(), 1);
    const NowPlaying& call = rig.calls.first();
    QCOMPARE(call.enable, std::int16_t(enable));
    QCOMPARE(call.first, QStringLiteral("Zavrek "));
    // A clearing call carries an empty second text and format; a publishing call carries the
    // caption and the "{0} - {1}" format.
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

    // A selection with "?id=" makes the outside rule apply; the rows without it show it is off
    // otherwise.
    const QString video = QStringLiteral("id=v?id=12*son");
    QTest::newRow("own page") << kBase << video << kBase + "/wmp_player2.asp?url=x" << false;
    QTest::newRow("about:blank") << kBase << video << "about:blank" << false;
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
    QTest::newRow("http page under https base")
        << "https://content.zavrek.test" << video << "http://content.zavrek.test/x" << false;
    QTest::newRow("short base: own page longer than it")
        << "http://c.test" << video << "http://c.test/menu" << true;
    QTest::newRow("empty location") << kBase << video << QString() << false;
    QTest::newRow("the program's offline page")
        << kBase << video << "qrc:/panes/offline.html?lang=tr&light=&dark=" << false;
    QTest::newRow("encoded outside address")
        << kBase << video << "https://www.example.com/a%20b?q=%C5%9F" << true;
}

void TestPlaybackProtocol::outsideLocation()
{
    QFETCH(QString, base);
    QFETCH(QString, selection);
    QFETCH(QString, location);
    QFETCH(bool, sentOut);

    Rig rig(base);
    rig.controller->selectionHolder().setText(selection);
    // The same location and title are tried on the banner, the centre and the player in turn, with
    // logs cleared each time, so each of these panes must apply the rule by itself.
    for (FakeBrowserPane* pane : {&rig.banner, &rig.centre, &rig.player}) {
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
    // The outside rule applies only with "?id=" in the selection.
    rig.controller->selectionHolder().setText(QStringLiteral("id=v?id=12*son"));
    const QString outside = QStringLiteral("https://www.example.com/");
    rig.banner.setLocation(outside);
    rig.clearLogs();

    // A page that keeps changing its title (and has nowhere to go back to)
    // opens one browser window, though the pane is sent back every time.
    rig.banner.emitTitle(QStringLiteral("1"));
    // A completion at the same outside address does not clear the record, so titles 2 and 3 open
    // nothing more.
    rig.banner.emitComplete(outside);
    rig.banner.emitTitle(QStringLiteral("2"));
    rig.banner.emitTitle(QStringLiteral("3"));
    QCOMPARE(rig.browser.opened, QStringList{outside});
    QCOMPARE(rig.banner.m_log, (QStringList{"goBack", "goBack", "goBack"}));

    // Once the pane has shown another page, the same address goes out again.
    rig.banner.emitComplete(kBase + QStringLiteral("/banner.asp"));
    rig.banner.setLocation(outside);
    rig.banner.emitTitle(QStringLiteral("4"));
    QCOMPARE(rig.browser.opened, (QStringList{outside, outside}));
    // Each pane keeps its own record.
    rig.centre.setLocation(outside);
    rig.centre.emitTitle(QStringLiteral("x"));
    // Three: the banner's two openings plus one for the centre.
    QCOMPARE(rig.browser.opened.size(), 3);
}

void TestPlaybackProtocol::openableAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openable");
    QTest::addColumn<QString>("handedOn"); // as the browser gets it

    // handedOn is what encoded() returns: spaces and non-ASCII characters become percent escapes,
    // existing escapes are kept, and a non-ASCII host becomes its ASCII-compatible form.
    QTest::newRow("encoded blank")
        << "http://www.example.com/a%20b" << true << "http://www.example.com/a%20b";
    QTest::newRow("blank a page left unencoded")
        << "http://www.example.com/a b" << true << "http://www.example.com/a%20b";
    QTest::newRow("non-ASCII path")
        << QStringLiteral("https://www.example.com/şarkı?ad=Gül") << true
        << "https://www.example.com/%C5%9Fark%C4%B1?ad=G%C3%BCl";
    QTest::newRow("encoded non-ASCII")
        << "https://www.example.com/%C5%9F" << true << "https://www.example.com/%C5%9F";
    QTest::newRow("non-ASCII host")
        << QStringLiteral("http://örnek.com.tr/") << true << "http://xn--rnek-4qa.com.tr/";
    QTest::newRow("encoded query kept")
        << "https://x.test/?q=a%26b&r=%2F" << true << "https://x.test/?q=a%26b&r=%2F";
    // The refused rows cover no scheme, javascript, file, ftp, empty, blank and host-less http;
    // only http and https addresses with a host are openable here.
    QTest::newRow("no scheme") << "www.example.com" << false << QString();
    QTest::newRow("script") << "javascript:alert(1)" << false << QString();
    QTest::newRow("script with host-like text")
        << "javascript://www.example.com/%0Aalert(1)" << false << QString();
    QTest::newRow("local file") << "file:///etc/passwd" << false << QString();
    QTest::newRow("file with host") << "file://server/share" << false << QString();
    QTest::newRow("ftp") << "ftp://example.com/" << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("blanks") << "   " << false << QString();
    QTest::newRow("http without host") << "http:///path" << false << QString();
}

void TestPlaybackProtocol::openableAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, openable);
    QFETCH(QString, handedOn);

    QCOMPARE(ExternalBrowser::isOpenable(address), openable);
    // encoded() is compared only for openable addresses.
    if (openable)
        QCOMPARE(ExternalBrowser::encoded(address), handedOn);
}

void TestPlaybackProtocol::unopenedAddressIsNotMarkedSent()
{
    // An address the browser refused is tried again at the next title; the pane
    // goes back either way.
    Rig rig;
    rig.controller->selectionHolder().setText(QStringLiteral("id=v?id=12*son"));
    // isOpenable rejects this address, yet the fake browser records each attempt; since nothing
    // marked it sent, both titles try it again.
    const QString outside = QStringLiteral("javascript:alert(1)");
    rig.player.setLocation(outside);
    rig.clearLogs();
    rig.player.emitTitle(QStringLiteral("1"));
    rig.player.emitTitle(QStringLiteral("2"));
    QCOMPARE(rig.browser.opened, (QStringList{outside, outside}));
    QCOMPARE(rig.player.m_log, (QStringList{"goBack", "goBack"}));
}

QTEST_GUILESS_MAIN(TestPlaybackProtocol)
#include "tst_playback_protocol.moc"
