/*
 * These tests cover how media reports from a browser pane are parsed, and how MediaController
 * turns them into state and into scripts sent to the page. FakeBrowserPane stands in for the page:
 * emitMediaReport delivers report text, emitError and emitComplete end navigations, and
 * mediaScripts records what the controller ran. The controller keeps the state from its target
 * pane's reports. It sends nothing while no element has been reported. It drops its state when the
 * page fails or is emptied, and it switches its target to a full-screen pane while one is set. It
 * emits changed only when the state or control ability actually changes, and counts pages through
 * track.
 */
#include "base/mediareport.h"
#include "playback/mediacontroller.h"
#include "support/fakebrowserpane.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <optional>

// Registers the optional action with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(std::optional<MediaController::Action>)

namespace {
// Builds a media report: "m" followed by JSON with live always true. For example, report("paused",
// 0.4, false, "f1") gives status paused, volume 0.4, muted false and doc f1, while the default
// volume 1.0 is written as 1.
QString report(const char* status, double volume = 1.0, bool muted = false, const char* doc = "d1")
{
    return QStringLiteral("m{\"status\":\"%1\",\"volume\":%2,\"muted\":%3,\"live\":true,"
                          "\"doc\":\"%4\"}")
        .arg(QLatin1String(status))
        .arg(volume)
        .arg(muted ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(QLatin1String(doc));
}
using S = MediaState::Status;
using A = MediaController::Action;
} // namespace

class TestMediaControl final : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("muted");

        QTest::newRow("playing") << report("playing", 0.3) << true << int(S::Playing) << 0.3
                                 << false;
        QTest::newRow("paused muted")
            << report("paused", 1, true) << true << int(S::Paused) << 1.0 << true;
        QTest::newRow("waiting") << report("waiting") << true << int(S::Waiting) << 1.0 << false;
        QTest::newRow("ended") << report("ended") << true << int(S::Ended) << 1.0 << false;
        QTest::newRow("error") << report("error") << true << int(S::Error) << 1.0 << false;
        QTest::newRow("stopped") << report("stopped") << true << int(S::Stopped) << 1.0 << false;
        QTest::newRow("none") << report("none") << true << int(S::None) << 1.0 << false;
        // A volume outside 0..1 is clamped, not refused: 7 reads as 1.0 and -2 as 0.0.
        QTest::newRow("volume above one")
            << report("playing", 7) << true << int(S::Playing) << 1.0 << false;
        QTest::newRow("volume below zero")
            << report("playing", -2) << true << int(S::Playing) << 0.0 << false;
        // An unknown status makes the whole report invalid rather than mapping it to None.
        QTest::newRow("unknown status") << report("rewinding") << false << 0 << 0.0 << false;
        QTest::newRow("not json") << "m{status:playing" << false << 0 << 0.0 << false;
        QTest::newRow("json array") << "m[1,2]" << false << 0 << 0.0 << false;
        // A first character that names no kind of report is refused.
        QTest::newRow("unknown kind") << "x{}" << false << 0 << 0.0 << false;
        QTest::newRow("empty") << "" << false << 0 << 0.0 << false;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto parsed = MediaReport::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, status);
        QFETCH(double, volume);
        QFETCH(bool, muted);
        // Every valid row is a media report, and live and document are the helper's fixed true and
        // "d1".
        QCOMPARE(parsed->kind, MediaReport::Kind::Media);
        QCOMPARE(int(parsed->media.status), status);
        QCOMPARE(parsed->media.volume, volume);
        QCOMPARE(parsed->media.muted, muted);
        QVERIFY(parsed->media.live);
        QCOMPARE(parsed->media.document, QStringLiteral("d1"));
    }

    void parseEditing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("editing"); // -1: not a report
        // An editing report is "e" followed by the single digit 0 or 1; any other digit, or no
        // digit, is not a report.
        QTest::newRow("on") << "e1" << 1;
        QTest::newRow("off") << "e0" << 0;
        QTest::newRow("other digit") << "e2" << -1;
        QTest::newRow("bare") << "e" << -1;
    }
    void parseEditing()
    {
        QFETCH(QString, text);
        QFETCH(int, editing);
        const auto parsed = MediaReport::parse(text);
        QCOMPARE(parsed.has_value(), editing >= 0);
        if (parsed) {
            QCOMPARE(parsed->kind, MediaReport::Kind::Editing);
            QCOMPARE(parsed->editing, editing == 1);
        }
    }

    void commandsReachTheElement_data()
    {
        QTest::addColumn<A>("action");
        QTest::addColumn<QString>("command");
        QTest::newRow("play/pause") << A::PlayPause << "'playPause', 0";
        QTest::newRow("play") << A::Play << "'play', 0";
        QTest::newRow("pause") << A::Pause << "'pause', 0";
        QTest::newRow("stop") << A::Stop << "'stop', 0";
        QTest::newRow("mute") << A::ToggleMute << "'mute', 0";
        // The volume keys send a relative step of plus or minus 0.05, not an absolute level.
        QTest::newRow("louder") << A::VolumeUp << "'step', 0.05";
        QTest::newRow("quieter") << A::VolumeDown << "'step', -0.05";
    }
    void commandsReachTheElement()
    {
        QFETCH(A, action);
        QFETCH(QString, command);
        FakeBrowserPane player;
        MediaController media(&player);
        // A report with a real status must come first; without one the controller sends nothing
        // (see withoutElementNothingIsSent).
        player.emitMediaReport(report("playing"));
        media.perform(action);
        // Each command is guarded by a check that the page's control object exists, so on a page
        // without it the call is skipped.
        QCOMPARE(
            player.mediaScripts(),
            QStringList{"window.__zavrekMedia && window.__zavrekMedia.command(" + command + ")"});
    }

    void volumeIsClamped_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<QString>("sent");
        QTest::newRow("in range") << 0.3 << "0.3";
        // The asked volume is clamped into 0..1 before it is written out: 1.5 is sent as 1 and
        // -0.2 as 0.
        QTest::newRow("above") << 1.5 << "1";
        QTest::newRow("below") << -0.2 << "0";
        // NaN fails every comparison, and it is still sent as 0 rather than passed through.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "0";
    }
    void volumeIsClamped()
    {
        QFETCH(double, asked);
        QFETCH(QString, sent);
        FakeBrowserPane player;
        MediaController media(&player);
        // A paused report also counts as an element that can be controlled.
        player.emitMediaReport(report("paused"));
        media.setVolume(asked);
        // One setVolume call sends exactly one script.
        QCOMPARE(player.mediaScripts().size(), 1);
        QVERIFY2(player.mediaScripts().first().endsWith("command('volume', " + sent + ")"),
                 qPrintable(player.mediaScripts().first()));
    }

    // An error page or an empty player has nothing to control: nothing is sent
    // and the status stays None.
    void withoutElementNothingIsSent()
    {
        FakeBrowserPane player;
        MediaController media(&player);
        // Before any report, these actions and the setVolume call below send nothing. A "none"
        // report then keeps it that way for play too.
        for (A a : {A::PlayPause, A::Play, A::Pause, A::Stop, A::ToggleMute, A::VolumeUp})
            media.perform(a);
        media.setVolume(0.5);
        player.emitMediaReport(report("none"));
        media.play();
        QVERIFY(player.mediaScripts().isEmpty());
        QCOMPARE(media.state().status, S::None);
        // With status None the controller also reports that it cannot control anything.
        QVERIFY(!media.canControl());
    }

    void aFailedOrEmptiedPageForgetsTheElement_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("navigation failed") << true;
        QTest::newRow("emptied") << false;
    }
    // A failed navigation and a completed load of a blank page both drop the state back to None. A
    // later pause then sends nothing.
    void aFailedOrEmptiedPageForgetsTheElement()
    {
        QFETCH(bool, error);
        FakeBrowserPane player;
        MediaController media(&player);
        player.emitMediaReport(report("playing"));
        QCOMPARE(media.state().status, S::Playing);
        if (error)
            player.emitError("http://127.0.0.1:1/wmp_player2.asp?url=x");
        else
            player.emitComplete("about:blank");
        QCOMPARE(media.state().status, S::None);
        media.pause();
        QVERIFY(player.mediaScripts().isEmpty());
    }

    // While the full-screen window is open its element is the one that plays.
    void fullScreenPaneTakesOverAndGivesBack()
    {
        FakeBrowserPane player;
        MediaController media(&player);
        player.emitMediaReport(report("playing", 0.8));
        {
            FakeBrowserPane full;
            // Setting a full-screen pane switches the target at once and resets the status to None
            // until that pane reports.
            media.setFullScreenPane(&full);
            QCOMPARE(media.target(), &full);
            QCOMPARE(media.state().status, S::None);
            full.emitMediaReport(report("paused", 0.4, false, "f1"));
            QCOMPARE(media.state().status, S::Paused);
            QCOMPARE(media.state().volume, 0.4);
            // The small player's own reports do not speak for the full screen.
            player.emitMediaReport(report("waiting", 0.8));
            // The state still comes only from the full-screen pane's paused report.
            QCOMPARE(media.state().status, S::Paused);
            media.play();
            // Commands go to the full-screen pane only.
            QCOMPARE(full.mediaScripts().size(), 1);
            QVERIFY(player.mediaScripts().isEmpty());
            media.setFullScreenPane(nullptr);
        }
        QCOMPARE(media.target(), &player);
        // Clearing the full-screen pane brings back the small player's last report, waiting from
        // above. So the controller kept the small pane's reports while it was not the target.
        QCOMPARE(media.state().status, S::Waiting);

        // A window destroyed without a word gives the player back as well.
        auto* gone = new FakeBrowserPane;
        media.setFullScreenPane(gone);
        gone->emitMediaReport(report("playing"));
        delete gone;
        QCOMPARE(media.target(), &player);
        // The state again comes from the small player's waiting report, not from the deleted
        // pane's playing one.
        QCOMPARE(media.state().status, S::Waiting);
    }

    void changedOnlyOnChange()
    {
        FakeBrowserPane player;
        MediaController media(&player);
        QSignalSpy changed(&media, &MediaController::changed);
        player.emitMediaReport(report("playing"));
        player.emitMediaReport(report("playing"));
        // A report identical to the last one emits no changed.
        QCOMPARE(changed.size(), 1);
        player.emitMediaReport("m{broken");
        player.emitMediaReport("e1");
        // An unreadable report and an editing report leave the state as it was.
        QCOMPARE(changed.size(), 1);
        player.emitMediaReport(report("paused"));
        QCOMPARE(changed.size(), 2);
        player.emitMediaReport(report("paused", 0.5));
        // A change in volume alone counts as a change.
        QCOMPARE(changed.size(), 3);
        player.emitComplete("http://127.0.0.1/wmp_player2.asp");
        // A completed load of an ordinary page, unlike a blank one, keeps the state and emits
        // nothing.
        QCOMPARE(changed.size(), 3);
    }

    // track counts documents: status changes under the same doc leave it, and a new doc raises it
    // by exactly one.
    void trackGrowsWithEveryNewPage()
    {
        FakeBrowserPane player;
        MediaController media(&player);
        player.emitMediaReport(report("waiting", 1, false, "a"));
        const quint64 first = media.track();
        player.emitMediaReport(report("playing", 1, false, "a"));
        player.emitMediaReport(report("paused", 1, false, "a"));
        QCOMPARE(media.track(), first);
        player.emitMediaReport(report("playing", 1, false, "b"));
        QCOMPARE(media.track(), first + 1);
    }

    // canControl also needs the selection probe to answer true. refresh reads the probe again and
    // emits changed once when the answer flips.
    void canControlFollowsTheSelection()
    {
        FakeBrowserPane player;
        MediaController media(&player);
        bool selected = false;
        media.setSelectionProbe([&] { return selected; });
        player.emitMediaReport(report("playing"));
        QVERIFY(!media.canControl());
        QSignalSpy changed(&media, &MediaController::changed);
        selected = true;
        media.refresh();
        QVERIFY(media.canControl());
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMediaControl)
#include "tst_media_control.moc"
