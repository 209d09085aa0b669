/*
 * Checks KeyActions::perform for each action in the data rows: whether it reports the action as
 * used, and the single log entry the action must leave. Every hook appends its own word to one
 * log. After perform, the scripts sent to the player pane are searched for an audio or subtitles
 * op, and any hit is added to the same log. One comparison therefore covers both the window hooks
 * and the player page. Rows for actions that Qt, a window or a focused control handle expect false
 * and an empty log.
 */
#include "app/keyactions.h"
#include "playback/channeloverlayview.h"
#include "playback/channelswitcher.h"
#include "playback/mediacontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"

#include <QTest>

namespace {

// Overlay whose calls draw nothing, so a ChannelSwitcher can be built with no real view.
class SilentOverlay final : public ChannelOverlayView
{
public:
    void showEntry(const QString&, const QString&) override {}
    void showBanner(const ChannelInfo&, bool) override {}
    void showMessage(const QString&) override {}
    void hideOverlay() override {}
};

} // namespace

// What an action of the key table does: the windows' actions through their
// hooks, the player's tracks through the page that plays, and the keys that are
// Qt's or a window's own left to them.
class TestKeyActions final : public QObject
{
    Q_OBJECT

    using A = KeyTable::Action;

private slots:
    void actions_data()
    {
        // The string column holds the one log entry the action must leave, or is empty when
        // nothing may happen at all.
        QTest::addColumn<A>("action");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("done");
        QTest::newRow("sleep") << A::SleepTimer << true << "sleep";
        QTest::newRow("mini player") << A::MiniPlayer << true << "mini";
        QTest::newRow("full screen") << A::FullScreen << true << "full";
        QTest::newRow("quit") << A::Quit << true << "quit";
        QTest::newRow("lists") << A::ListsWindow << true << "lists";
        QTest::newRow("next region") << A::NextRegion << true << "region forward";
        QTest::newRow("previous region") << A::PreviousRegion << true << "region back";
        QTest::newRow("announcement") << A::ShowAnnouncement << true << "announcement";
        QTest::newRow("close popup") << A::CloseNewestPopup << true << "close popup";
        QTest::newRow("sound track") << A::NextAudioTrack << true << "player audio";
        QTest::newRow("subtitles") << A::NextSubtitleTrack << true << "player subtitles";
        // These four rows are left to others, so perform must return false without touching a hook
        // or the player.
        QTest::newRow("full screen leaves by itself") << A::LeaveFullScreen << false << "";
        QTest::newRow("tab is Qt's") << A::NextControl << false << "";
        QTest::newRow("a button presses itself") << A::PressButton << false << "";
        QTest::newRow("no number to cancel") << A::CancelNumber << false << "";
    }
    void actions()
    {
        QFETCH(A, action);
        QFETCH(bool, used);
        QFETCH(QString, done);
        FakeBrowserPane menu{QStringLiteral("menu")};
        FakeBrowserPane player{QStringLiteral("player")};
        SilentOverlay overlay;
        FakePaneTimers timers;
        // The switcher is built on the menu pane and the player on its own pane, so player scripts
        // land only in player.mediaScripts().
        ChannelSwitcher channels(&menu, overlay, timers.factory());
        MediaController media(&player);
        QStringList log;
        KeyActions::Hooks hooks;
        hooks.sleepTimer = [&] { log << "sleep"; };
        hooks.miniPlayer = [&] { log << "mini"; };
        hooks.fullScreen = [&] { log << "full"; };
        hooks.quit = [&] { log << "quit"; };
        hooks.listsWindow = [&] { log << "lists"; };
        hooks.stepRegion = [&](bool back) { log << (back ? "region back" : "region forward"); };
        hooks.showAnnouncement = [&] { log << "announcement"; };
        hooks.closeNewestPopup = [&] { log << "close popup"; };
        KeyActions keys(channels, media, std::move(hooks));

        // An empty key combination is passed, so the result rests on the action alone.
        QCOMPARE(keys.perform(action, QKeyCombination()), used);
        for (const QString& script : player.mediaScripts()) {
            // The op is matched with backslash-escaped quotes, as JSON quoted inside the script's
            // text, so a bare word "audio" elsewhere in a script does not count.
            for (const char* op : {"audio", "subtitles"})
                if (script.contains(QStringLiteral("\\\"op\\\":\\\"%1\\\"").arg(op)))
                    log << QStringLiteral("player %1").arg(op);
        }
        // Exactly one entry is expected: a hook called twice, or a hook plus a player script,
        // fails this comparison.
        QCOMPARE(log, done.isEmpty() ? QStringList{} : QStringList{done});
    }
};

QTEST_GUILESS_MAIN(TestKeyActions)
#include "tst_key_actions.moc"
