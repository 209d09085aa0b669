#include "base/programstate.h"
#include "panes/textholder.h"
#include "playback/fullscreencontroller.h"
#include "playback/playbackcontroller.h"
#include "playback/playerwindows.h"
#include "support/fakebrowserpane.h"
#include "support/fakeplaybackviews.h"
#include "support/fakes.h"

#include <QtTest>

#include <memory>

namespace {

const QString kPlayer =
    QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=mms://s.test/a?x=1&y=2#k");

struct Rig
{
    Rig()
    {
        bases.content = QStringLiteral("http://content.zavrek.test");
        bases.video = QStringLiteral("http://video.zavrek.test");
        player.setLocation(kPlayer);
        controller = std::make_unique<FullScreenController>(
            bases, selection, &player, [this](std::function<void()> closed) {
                windows.push_back(std::make_unique<FakeFullScreenView>(std::move(closed)));
                return windows.back().get();
            });
    }

    FakeFullScreenView* window() const { return windows.empty() ? nullptr : windows.back().get(); }

    ServerBases bases;
    TextHolder selection;
    FakeBrowserPane player{QStringLiteral("playerPane")};
    std::vector<std::unique_ptr<FakeFullScreenView>> windows;
    std::unique_ptr<FullScreenController> controller;
};

// The playback logic and both player windows (full screen and the mini player),
// tied by the program's own PlayerWindows. select() is a click in the menu and
// what the program's selection follower then tells the windows.
struct WiredRig
{
    static ProgramState makeState()
    {
        ProgramState state;
        state.bases.content = QStringLiteral("http://content.zavrek.test");
        state.bases.video = QStringLiteral("http://video.zavrek.test");
        return state;
    }
    static FullScreenViewFactory factory(std::vector<std::unique_ptr<FakeFullScreenView>>& into)
    {
        return [&into](std::function<void()> closed) {
            into.push_back(std::make_unique<FakeFullScreenView>(std::move(closed)));
            return into.back().get();
        };
    }

    WiredRig() { PlayerWindows::tie(playback, fullScreen, mini); }

    void select(const QString& title)
    {
        menu.emitTitle(title);
        PlayerWindows::follow(playback, fullScreen, mini, playback.selection());
    }
    FakeFullScreenView* window() const { return windows.empty() ? nullptr : windows.back().get(); }
    FakeFullScreenView* miniWindow() const
    {
        return miniWindows.empty() ? nullptr : miniWindows.back().get();
    }

    ProgramState state = makeState();
    FakeBrowserPane banner, menu, centre, news, player, ticker;
    FakePlaybackView view;
    FakeExternalBrowser browser;
    PlaybackController playback{state,
                                {&banner, &menu, &centre, &news, &player, &ticker},
                                view,
                                browser,
                                {},
                                nullptr,
                                [] { return 1; }};
    std::vector<std::unique_ptr<FakeFullScreenView>> windows;
    std::vector<std::unique_ptr<FakeFullScreenView>> miniWindows;
    FullScreenController fullScreen{state.bases, playback.selectionHolder(), &player,
                                    factory(windows)};
    FullScreenController mini{state.bases, playback.selectionHolder(), &player,
                              factory(miniWindows)};
};

} // namespace

class TestPlaybackFullScreen : public QObject
{
    Q_OBJECT

private slots:
    void videoId_data();
    void videoId();
    void enterAndLeave();
    void enteringAgainWhileOpen();
    void windowDestroyedUnclosed();
    void buttonFollowsThePlayer();
    void anotherChannelPickedWhileOpen();
    void channelStepsInFullScreen();
    void enteredWhileThePlayerStillLoads();
    void channelChangedWhileAWindowPlays_data();
    void channelChangedWhileAWindowPlays();
    void smallPlayerStaysSilentWhileOpen();
};

// The small player was just told to load a channel and still shows its blank
// page: entering takes the channel, not the blank page, as the way back.
void TestPlaybackFullScreen::enteredWhileThePlayerStillLoads()
{
    Rig rig;
    const QString channel = QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=c*son");
    rig.controller->setPlayerAddress([&] { return channel; });
    rig.selection.setText(QStringLiteral("id=c*son"));
    rig.player.setLocation(QStringLiteral("about:blank"));
    rig.controller->enter();
    QCOMPARE(rig.controller->playerLocation(), channel);
    rig.window()->close();
    QCOMPARE(rig.player.lastNavigation(), channel);

    // A player that shows a page keeps it as the way back.
    rig.player.setLocation(kPlayer);
    rig.controller->enter();
    QCOMPARE(rig.controller->playerLocation(), kPlayer);
}

// A channel changed by key while the window is open plays in the window; the
// small player is not loaded (a second connection to the stream) and shows that
// channel when the window closes.
void TestPlaybackFullScreen::channelStepsInFullScreen()
{
    Rig rig;
    const QString second = QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=b*son");
    rig.controller->followSelection(second); // closed: nothing to follow
    QVERIFY(rig.player.navigations().isEmpty());
    QCOMPARE(rig.controller->playerLocation(), QString());

    rig.selection.setText(QStringLiteral("id=a*son"));
    rig.controller->enter();
    rig.player.clearLog();
    // The selection holder already holds the new channel when this is called.
    rig.selection.setText(QStringLiteral("id=b*son"));
    rig.controller->followSelection(second);
    QVERIFY(rig.player.navigations().isEmpty());
    QCOMPARE(rig.window()->fakePane.lastNavigation(),
             QStringLiteral("http://video.zavrek.test/video/player_full.asp?video_id=b"));
    QCOMPARE(rig.windows.size(), size_t(1));

    rig.player.setLocation(QStringLiteral("about:blank"));
    rig.window()->close();
    QCOMPARE(rig.player.lastNavigation(), second);
}

void TestPlaybackFullScreen::channelChangedWhileAWindowPlays_data()
{
    QTest::addColumn<bool>("mini");
    QTest::newRow("full screen") << false;
    QTest::newRow("mini player") << true;
}

// The playback logic and a player window together, tied as the program ties them:
// a channel changed while the window is open never loads the player page in the
// small player, not even for a moment; one stream connection at a time.
void TestPlaybackFullScreen::channelChangedWhileAWindowPlays()
{
    QFETCH(bool, mini);
    WiredRig rig;
    FakeBrowserPane& player = rig.player;
    PlaybackController& playback = rig.playback;
    FullScreenController& open = mini ? rig.mini : rig.fullScreen;
    auto window = [&] { return mini ? rig.miniWindow() : rig.window(); };

    rig.select(QStringLiteral("id=a?id=11*son"));
    QVERIFY(player.lastNavigation().contains(QStringLiteral("wmp_player2.asp?url=a?id=11*son")));
    open.enter();
    QCOMPARE(player.locationUrl(), QStringLiteral("about:blank"));
    player.clearLog();

    rig.select(QStringLiteral("id=b?id=22*son"));
    rig.select(QStringLiteral("id=c?id=33*son"));
    QVERIFY2(player.navigations().isEmpty(), qPrintable(player.navigations().join(' ')));
    QCOMPARE(window()->fakePane.navigations(),
             (QStringList{"http://video.zavrek.test/video/player_full.asp?video_id=11",
                          "http://video.zavrek.test/video/player_full.asp?video_id=22",
                          "http://video.zavrek.test/video/player_full.asp?video_id=33"}));
    // The other window was never opened.
    QVERIFY(!(mini ? rig.window() : rig.miniWindow()));

    // Back in the small player: the channel picked last, loaded once.
    window()->close();
    QCOMPARE(player.navigations(),
             QStringList{playback.playerAddress(QStringLiteral("id=c?id=33*son"))});

    // With no window open the small player plays the pick itself.
    player.clearLog();
    rig.select(QStringLiteral("id=d?id=44*son"));
    QCOMPARE(player.navigations(),
             QStringList{playback.playerAddress(QStringLiteral("id=d?id=44*son"))});
}

// The engine may finish the page it was loading after the blank page asked for on
// entering, or drop that blank page: the small player then plays beside the
// window. It is emptied again, on that page's arrival or at the next channel
// change, and a blank player is not asked again.
void TestPlaybackFullScreen::smallPlayerStaysSilentWhileOpen()
{
    Rig rig;
    const QString second = QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=b*son");
    rig.selection.setText(QStringLiteral("id=a*son"));
    rig.controller->enter();
    rig.player.clearLog();

    rig.player.emitComplete(QStringLiteral("about:blank"));
    QVERIFY(rig.player.navigations().isEmpty());
    rig.player.emitComplete(kPlayer); // the page from before, arriving late
    QCOMPARE(rig.player.navigations(), QStringList{"about:blank"});

    rig.player.clearLog();
    rig.player.setLocation(kPlayer); // the blank page was dropped, nothing came
    rig.selection.setText(QStringLiteral("id=b*son"));
    rig.controller->followSelection(second);
    QCOMPARE(rig.player.navigations(), QStringList{"about:blank"});
    rig.player.clearLog();
    rig.controller->followSelection(second);
    QVERIFY(rig.player.navigations().isEmpty());

    // Closed: the small player shows the channel and is left to play it.
    rig.window()->close();
    QCOMPARE(rig.player.navigations(), QStringList{second});
    rig.player.clearLog();
    rig.player.emitComplete(second);
    QVERIFY(rig.player.navigations().isEmpty());
}

void TestPlaybackFullScreen::videoId_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("id");

    QTest::newRow("between ?id= and *son") << "id=123?id=456*son"
                                           << "456";
    QTest::newRow("no ?id: from the fourth character") << "id=789*son"
                                                       << "789";
    QTest::newRow("no *son: empty") << "id=123?id=456" << QString();
    QTest::newRow("zero length") << "id=1?id=*son" << QString();
    QTest::newRow("*son before ?id") << "id=1*son?id=456" << QString();
    QTest::newRow("start beyond the end") << "x?id" << QString();
    QTest::newRow("first occurrences") << "id=1?id=22*son?id=3*son"
                                       << "22";
    QTest::newRow("character after ?id skipped whatever it is") << "id=1?idX456*son"
                                                                << "456";
    QTest::newRow("empty selection") << QString() << QString();
    QTest::newRow("?ID upper case is not found") << "id=1?ID=456*son"
                                                 << "1?ID=456";
}

void TestPlaybackFullScreen::videoId()
{
    QFETCH(QString, selection);
    QFETCH(QString, id);
    QCOMPARE(FullScreenController::videoId(selection), id);
}

void TestPlaybackFullScreen::enterAndLeave()
{
    Rig rig;
    rig.selection.setText(QStringLiteral("id=123?id=456*son"));

    rig.controller->enter();
    QCOMPARE(rig.controller->playerLocation(), kPlayer);
    QCOMPARE(rig.player.navigations(), QStringList{"about:blank"});
    QVERIFY(rig.window());
    QCOMPARE(rig.window()->fakePane.navigations(),
             QStringList{"http://video.zavrek.test/video/player_full.asp?video_id=456"});
    QCOMPARE(rig.window()->shows, 1);
    QVERIFY(rig.controller->isOpen());

    rig.window()->close();
    QVERIFY(rig.window()->disposed);
    QVERIFY(!rig.controller->isOpen());
    QCOMPARE(rig.player.navigations(), (QStringList{"about:blank", kPlayer}));
    QCOMPARE(rig.selection.text(), QStringLiteral("id=123?id=456*son"));

    // The next entry opens a new window; without *son the id is empty.
    rig.selection.setText(QStringLiteral("id=9"));
    rig.player.setLocation(QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=9"));
    rig.controller->enter();
    QCOMPARE(rig.windows.size(), size_t(2));
    QCOMPARE(rig.window()->fakePane.lastNavigation(),
             QStringLiteral("http://video.zavrek.test/video/player_full.asp?video_id="));
    QCOMPARE(rig.controller->playerLocation(),
             QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=9"));
}

void TestPlaybackFullScreen::enteringAgainWhileOpen()
{
    Rig rig;
    rig.selection.setText(QStringLiteral("id=1?id=5*son"));
    rig.controller->enter();
    rig.controller->enter();
    // One window, and the address to return to is still the player page.
    QCOMPARE(rig.windows.size(), size_t(1));
    QCOMPARE(rig.window()->shows, 2);
    QCOMPARE(rig.controller->playerLocation(), kPlayer);
    rig.window()->close();
    QCOMPARE(rig.player.lastNavigation(), kPlayer);
}

void TestPlaybackFullScreen::windowDestroyedUnclosed()
{
    Rig rig;
    rig.controller->enter();
    rig.windows.clear(); // its owner went away with it
    QVERIFY(!rig.controller->isOpen());
    rig.controller->enter();
    QCOMPARE(rig.windows.size(), size_t(1));
    QCOMPARE(rig.window()->shows, 1);
}

void TestPlaybackFullScreen::buttonFollowsThePlayer()
{
    // With the menu-title protocol on the same player: entering blanks the player,
    // whose completion hides the button; leaving restores it and shows it again.
    WiredRig rig;
    FakeBrowserPane& menu = rig.menu;
    FakeBrowserPane& player = rig.player;
    FakePlaybackView& view = rig.view;
    FullScreenController& fullScreen = rig.fullScreen;

    menu.emitTitle(QStringLiteral("id=abc?id=77*son baslik=Belgesel Kanali"));
    player.emitComplete(player.lastNavigation());
    QVERIFY(view.fullScreenButtonShown);
    const QString playing = player.locationUrl();

    fullScreen.enter();
    player.emitComplete(player.lastNavigation());
    QVERIFY(!view.fullScreenButtonShown);

    rig.window()->close();
    player.emitComplete(player.lastNavigation());
    QCOMPARE(player.locationUrl(), playing);
    QVERIFY(view.fullScreenButtonShown);
    QCOMPARE(rig.window()->fakePane.lastNavigation(),
             QStringLiteral("http://video.zavrek.test/video/player_full.asp?video_id=77"));
}

void TestPlaybackFullScreen::anotherChannelPickedWhileOpen()
{
    // Full screen is open; the user picks another channel in the main window and
    // presses the button again.
    WiredRig rig;
    FakeBrowserPane& player = rig.player;
    FullScreenController& fullScreen = rig.fullScreen;

    rig.select(QStringLiteral("id=a?id=11*son"));
    player.emitComplete(player.lastNavigation());
    fullScreen.enter();
    player.emitComplete(player.lastNavigation());
    QCOMPARE(player.locationUrl(), QStringLiteral("about:blank"));

    rig.select(QStringLiteral("id=b?id=22*son"));
    const QString second = rig.playback.playerAddress(rig.playback.selection());
    QVERIFY(second.endsWith(QStringLiteral("url=b?id=22*son")));
    // It does not play beside the window meanwhile.
    QCOMPARE(player.locationUrl(), QStringLiteral("about:blank"));

    fullScreen.enter();
    // Exactly one player plays, the full-screen one, and it plays the new pick.
    QCOMPARE(rig.windows.size(), size_t(1));
    QCOMPARE(player.locationUrl(), QStringLiteral("about:blank"));
    QCOMPARE(rig.window()->fakePane.lastNavigation(),
             QStringLiteral("http://video.zavrek.test/video/player_full.asp?video_id=22"));

    // Closing brings back what is selected now, not the first channel.
    rig.window()->close();
    QCOMPARE(player.lastNavigation(), second);
}

QTEST_GUILESS_MAIN(TestPlaybackFullScreen)
#include "tst_playback_fullscreen.moc"
