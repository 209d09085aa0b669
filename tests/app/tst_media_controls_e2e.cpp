// The desktop's media controls and the window keys against the whole program:
// the real web engine on the embedded reference server, the program's player on
// a session bus of this test's own, driven with playerctl, Debian's MPRIS client
// (the same interface the desktop's media widgets, media keys and headset
// buttons use).
#include "app/maincontroller.h"
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "base/mediareport.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/mediacontroller.h"
#include "playback/ui/fullscreenwindow.h"
#include "support/e2epages.h"
#include "support/e2eprogram.h"
#include "support/privatesessionbus.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QWebEngineView>
#include <QtTest>

namespace {

const QString kMedia = QStringLiteral("document.querySelector('video,audio')");

struct ToolResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a client tool while the program keeps answering on this thread.
ToolResult runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ToolResult r;
    if (!p.waitForStarted(5000))
        return r;
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 15000))
        p.kill();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

ToolResult playerctl(const QStringList& args)
{
    return runTool(QStringLiteral("playerctl"),
                   QStringList{QStringLiteral("--player=zavrek")} + args);
}

QString status()
{
    return playerctl({QStringLiteral("status")}).out;
}

} // namespace

class TestMediaControlsE2e final : public QObject
{
    Q_OBJECT

private:
    E2eProgram m_program;

    ZavrekApp* app() const { return m_program.app(); }
    MainWindow* window() const { return m_program.window(); }

    WebEnginePane* pane(PaneId id) const { return m_program.pane(id); }
    WebEnginePane* player() const { return pane(PaneId::Player); }

    double mediaNumber(WebEnginePane* p, const QString& property)
    {
        return runJs(p, QStringLiteral("(function(){var m=%1;return m?m.%2:-1;})()")
                            .arg(kMedia, property))
            .toDouble();
    }
    bool mediaFlag(WebEnginePane* p, const QString& property)
    {
        return runJs(p, QStringLiteral("(function(){var m=%1;return !!(m&&m.%2);})()")
                            .arg(kMedia, property))
            .toBool();
    }
    // The element's clock moves on.
    bool advances(WebEnginePane* p)
    {
        const double before = mediaNumber(p, QStringLiteral("currentTime"));
        return waitFor([&] { return mediaNumber(p, QStringLiteral("currentTime")) > before + 0.3; },
                       15000);
    }

    void clickChannel(const QString& id)
    {
        QVERIFY2(::clickChannel(pane(PaneId::Menu), id), qPrintable("no channel " + id));
    }
    void playChannel(const QString& id)
    {
        clickChannel(id);
        // The page of this channel, not the one that played before it.
        QVERIFY(waitFor([&] { return player()->locationUrl().contains("url=" + id); }, 20000));
        // The element of this channel's document: until the navigation commits, a
        // script may still run in the page that played before.
        const QString clock =
            QStringLiteral("(function(){if(location.href.indexOf('url=%1')<0)return -1;"
                           "var m=%2;return m?m.currentTime:-1;})()")
                .arg(id, kMedia);
        const bool plays = waitFor([&] { return runJs(player(), clock).toDouble() > 0.2; }, 30000);
        QVERIFY2(
            plays,
            qPrintable(runJs(player(), "JSON.stringify({page: window.zavrekPlayer, src: " + kMedia +
                                           ".currentSrc, ready: " + kMedia + ".readyState, net: " +
                                           kMedia + ".networkState, paused: " + kMedia +
                                           ".paused, t: " + kMedia + ".currentTime})")
                           .toString()));
    }

    // Sends a key to whatever has the focus in `window`, as the keyboard would.
    void pressKey(QWidget* window, Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != window)
            target = window;
        QTest::keyClick(target, key);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "no private bus");
        QVERIFY2(!QStandardPaths::findExecutable("playerctl").isEmpty(),
                 "playerctl is not installed (scripts/install-packages.sh test installs it)");
        QVERIFY(m_program.start());
        QVERIFY(waitForMenu(pane(PaneId::Menu), 30000));
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // Listed before anything is chosen; nothing to control yet, and asking does
    // no harm.
    void beforeAChannelNothingPlays()
    {
        QVERIFY(waitFor([] { return status() == "Stopped"; }, 10000));
        QCOMPARE(playerctl({"metadata", "title"}).out, QString());
        playerctl({"play"});
        QCOMPARE(status(), QStringLiteral("Stopped"));
    }

    // Publishing is off (the default): the player is controlled all the same,
    // and nothing names the programme.
    void aPickedChannelPlaysAndIsNotNamed()
    {
        QCOMPARE(app()->controller()->state().showNowPlaying, QStringLiteral("0"));
        playChannel("zavrek.studio");
        QVERIFY(waitFor([] { return status() == "Playing"; }, 10000));
        const ToolResult all = playerctl({"metadata"});
        QVERIFY2(!visible(all.out).contains("Stüdyo"), qPrintable(all.out));
        QCOMPARE(playerctl({"metadata", "title"}).out, QString());
    }

    void pauseStopsTheClockAndPlayResumesIt()
    {
        QCOMPARE(playerctl({"pause"}).exitCode, 0);
        QVERIFY(waitFor([&] { return mediaFlag(player(), "paused"); }, 10000));
        QVERIFY(waitFor([] { return status() == "Paused"; }, 10000));
        const double stoppedAt = mediaNumber(player(), "currentTime");
        // Longer than the page takes to count a stream that stops moving as
        // dropped: a pause from the desktop is not a drop, and nothing restarts.
        QTest::qWait(10000);
        QCOMPARE(mediaNumber(player(), "currentTime"), stoppedAt);
        QVERIFY(mediaFlag(player(), "paused"));
        QCOMPARE(status(), QStringLiteral("Paused"));

        QCOMPARE(playerctl({"play"}).exitCode, 0);
        QVERIFY(advances(player()));
        QVERIFY(waitFor([] { return status() == "Playing"; }, 10000));

        QCOMPARE(playerctl({"play-pause"}).exitCode, 0);
        QVERIFY(waitFor([] { return status() == "Paused"; }, 10000));
        QCOMPARE(playerctl({"play-pause"}).exitCode, 0);
        QVERIFY(waitFor([] { return status() == "Playing"; }, 10000));

        QCOMPARE(playerctl({"stop"}).exitCode, 0);
        QVERIFY(waitFor([] { return status() == "Stopped"; }, 10000));
        QVERIFY(mediaFlag(player(), "paused"));
        QCOMPARE(playerctl({"play"}).exitCode, 0);
        QVERIFY(advances(player()));
        QVERIFY(waitFor([] { return status() == "Playing"; }, 10000));
    }

    void volumeSetsTheElement()
    {
        QCOMPARE(playerctl({"volume", "0.3"}).exitCode, 0);
        QVERIFY(waitFor([&] { return qAbs(mediaNumber(player(), "volume") - 0.3) < 1e-6; }, 10000));
        QVERIFY(waitFor([] { return playerctl({"volume"}).out.toDouble() == 0.3; }, 10000));
        // The page changes it itself: the desktop learns that as well.
        runJs(player(), kMedia + ".volume = 0.6");
        QVERIFY(waitFor([] { return playerctl({"volume"}).out.toDouble() == 0.6; }, 10000));
        runJs(player(), kMedia + ".volume = 0.3");
    }

    void publishingNamesTheProgramme()
    {
        app()->controller()->state().showNowPlaying = QStringLiteral("1");
        playChannel("zavrek.ezgi");
        QVERIFY(waitFor(
            [&] { return visible(window()->nowPlayingLabel()->text()) == "Radyo Ezgi"; }, 20000));
        QVERIFY(waitFor([] { return status() == "Playing"; }, 10000));
        QVERIFY(waitFor(
            [] {
                return visible(playerctl({"metadata", "title"}).out) == "Radyo Ezgi";
            },
            10000));
        QCOMPARE(playerctl({"metadata", "artist"}).out, QStringLiteral("Zavrek"));
    }

    void fullScreenIsControlledWhileOpen()
    {
        // Full screen shows the video channels.
        playChannel("zavrek.klip");
        QVERIFY(waitFor([&] { return window()->fullScreenButton()->isVisible(); }, 10000));
        QTest::mouseClick(window()->fullScreenButton(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return fullScreenWindow() != nullptr; }, 10000));
        FullScreenWindow* full = fullScreenWindow();
        // A video drawn over the whole screen keeps the software renderer of a
        // shared test machine busy for seconds per frame; the keys and commands
        // do not depend on the window's size.
        full->setGeometry(0, 0, 480, 360);
        WebEnginePane* fullPane = full->webPane();
        MediaController* media = app()->media();
        QCOMPARE(media->target(), static_cast<BrowserPane*>(fullPane));
        QVERIFY(
            waitFor([&] { return media->state().status == MediaState::Status::Playing; }, 60000));
        QVERIFY(waitFor([] { return status() == "Playing"; }, 10000));
        QVERIFY(QTest::qWaitForWindowActive(full));

        pressKey(full, Qt::Key_Space);
        QVERIFY(
            waitFor([&] { return media->state().status == MediaState::Status::Paused; }, 30000));
        QVERIFY(mediaFlag(fullPane, "paused"));
        QVERIFY(waitFor([] { return status() == "Paused"; }, 10000));
        // The small player is empty meanwhile and plays nothing.
        QCOMPARE(player()->locationUrl(), QStringLiteral("about:blank"));

        QCOMPARE(playerctl({"play"}).exitCode, 0);
        QVERIFY(
            waitFor([&] { return media->state().status == MediaState::Status::Playing; }, 30000));
        QVERIFY(advances(fullPane));
        const double volume = media->state().volume;
        pressKey(full, Qt::Key_Down);
        QVERIFY(
            waitFor([&] { return qAbs(media->state().volume - (volume - 0.05)) < 1e-6; }, 30000));
        QCOMPARE(playerctl({"volume", "0.2"}).exitCode, 0);
        QVERIFY(waitFor([&] { return qAbs(mediaNumber(fullPane, "volume") - 0.2) < 1e-6; }, 30000));

        QTest::keyClick(full, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return fullScreenWindow() == nullptr; }, 10000));
        QCOMPARE(media->target(), static_cast<BrowserPane*>(player()));
        QVERIFY(
            waitFor([&] { return media->state().status == MediaState::Status::Playing; }, 60000));
        QVERIFY(waitFor([] { return status() == "Playing"; }, 10000));
    }

    // The server's error page has no media element.
    void keysInTheMainWindow()
    {
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // The focus in the menu page, which scrolls on Space.
        pane(PaneId::Menu)->view()->setFocus();
        QVERIFY(waitFor(
            [&] {
                return QApplication::focusWidget() &&
                       QApplication::focusWidget()->window() == window();
            },
            5000));
        const int scrollBefore = runJs(pane(PaneId::Menu), "window.scrollY").toInt();
        runJs(player(), kMedia + ".volume = 0.5");
        runJs(player(), kMedia + ".muted = false");

        pressKey(window(), Qt::Key_Space);
        QVERIFY(waitFor([&] { return mediaFlag(player(), "paused"); }, 10000));
        pressKey(window(), Qt::Key_Space);
        QVERIFY(advances(player()));

        pressKey(window(), Qt::Key_M);
        QVERIFY(waitFor([&] { return mediaFlag(player(), "muted"); }, 10000));
        QVERIFY(waitFor([] { return playerctl({"volume"}).out.toDouble() == 0.0; }, 10000));
        pressKey(window(), Qt::Key_M);
        QVERIFY(waitFor([&] { return !mediaFlag(player(), "muted"); }, 10000));

        // The arrows are the menu page's own while it has the focus (it walks its
        // channels with them); elsewhere in the window they set the volume.
        pressKey(window(), Qt::Key_Down);
        QTest::qWait(500);
        QCOMPARE(mediaNumber(player(), "volume"), 0.5);
        window()->setFocus();
        pressKey(window(), Qt::Key_Down);
        QVERIFY(
            waitFor([&] { return qAbs(mediaNumber(player(), "volume") - 0.45) < 1e-6; }, 10000));
        pressKey(window(), Qt::Key_Up);
        pressKey(window(), Qt::Key_Up);
        QVERIFY(
            waitFor([&] { return qAbs(mediaNumber(player(), "volume") - 0.55) < 1e-6; }, 10000));
        QCOMPARE(runJs(pane(PaneId::Menu), "window.scrollY").toInt(), scrollBefore);

        // A focused button of the window keeps Space, its own key: it presses the
        // button and leaves the stream playing.
        window()->optionsButton()->setFocus();
        QSignalSpy clicked(window()->optionsButton(), &QPushButton::clicked);
        pressKey(window(), Qt::Key_Space);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(!mediaFlag(player(), "paused"));
        QVERIFY(advances(player()));
        app()->optionsDialog()->closeDialog();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Off the button Space is the play key again.
        window()->setFocus();
        pressKey(window(), Qt::Key_Space);
        QVERIFY(waitFor([&] { return mediaFlag(player(), "paused"); }, 10000));
        pressKey(window(), Qt::Key_Space);
        QVERIFY(advances(player()));
    }

    // Typing into a text field of a page keeps its keys.
    void aTextFieldOfAPageKeepsTheKeys()
    {
        WebEnginePane* menu = pane(PaneId::Menu);
        runJs(menu, "(function(){var i=document.createElement('input');i.id='zvtest';"
                    "document.body.prepend(i);})()");
        // The page reports the focus in a text field, and the report reaches the
        // window's key handling before this test hears of it.
        QSignalSpy reports(menu, &BrowserPane::mediaReport);
        const auto reported = [&reports](const char* report) {
            const MediaReport expected = *MediaReport::parse(QString::fromLatin1(report));
            return waitFor(
                [&] {
                    return std::any_of(reports.cbegin(), reports.cend(), [&](const auto& r) {
                        return r.first().template value<MediaReport>() == expected;
                    });
                },
                5000);
        };
        menu->view()->setFocus();
        runJs(menu, "document.getElementById('zvtest').focus()");
        QVERIFY(waitFor(
            [&] { return runJs(menu, "document.activeElement.id").toString() == "zvtest"; }, 5000));
        QVERIFY(reported("e1"));
        pressKey(window(), Qt::Key_Space);
        pressKey(window(), Qt::Key_M);
        QVERIFY(waitFor(
            [&] {
                return runJs(menu, "document.getElementById('zvtest').value").toString() == " m";
            },
            5000));
        QVERIFY(!mediaFlag(player(), "paused"));
        QVERIFY(!mediaFlag(player(), "muted"));

        reports.clear();
        runJs(menu, "document.getElementById('zvtest').remove()");
        QVERIFY(reported("e0"));
        pressKey(window(), Qt::Key_Space);
        QVERIFY(waitFor([&] { return mediaFlag(player(), "paused"); }, 10000));
        pressKey(window(), Qt::Key_Space);
        QVERIFY(advances(player()));
    }

    // The player page's request for an outside player reaches the program through
    // the media-control script's world; other requests of the page do not.
    void aPlayerPageRequestForAnOutsidePlayerReachesTheProgram()
    {
        QSignalSpy reports(player(), &BrowserPane::mediaReport);
        const auto ask = [this](const char* detail) {
            runJs(player(), QStringLiteral("document.dispatchEvent(new CustomEvent("
                                           "'zavrek-player-answer',{detail:%1}))")
                                .arg(QLatin1String(detail)));
        };
        ask("JSON.stringify({op:'info'})");
        ask("{op:'external',url:'http://tv.example/1.ts'}"); // an object, not a string
        ask("JSON.stringify({op:'external',url:'http://tv.example/1.ts',userAgent:'UA'})");
        const auto external = [&reports] {
            QStringList out;
            for (const auto& r : reports) {
                const auto report = r.first().value<MediaReport>();
                if (report.kind == MediaReport::Kind::PlayerAnswer &&
                    report.answer.value("op").toString() == QLatin1String("external"))
                    out << report.answer.value("url").toString();
            }
            return out;
        };
        QVERIFY(waitFor([&] { return !external().isEmpty(); }, 5000));
        QCOMPARE(external().size(), 1);
        QVERIFY(external().first().contains(QLatin1String("http://tv.example/1.ts")));
    }

    void aPageWithoutMediaReportsStoppedAndIgnoresCommands()
    {
        QStringList pageErrors;
        player()->navigate(app()->embeddedServer()->baseUrl() + "/hata450x350.asp");
        QVERIFY(
            waitFor([&] { return player()->locationUrl().endsWith("/hata450x350.asp"); }, 10000));
        QVERIFY(waitFor([] { return status() == "Stopped"; }, 10000));
        QCOMPARE(playerctl({"play"}).exitCode, 0);
        QCOMPARE(playerctl({"volume", "0.1"}).exitCode, 0);
        pressKey(window(), Qt::Key_Space);
        QTest::qWait(500);
        QCOMPARE(status(), QStringLiteral("Stopped"));
        QCOMPARE(playerctl({"metadata", "title"}).out, QString());
    }

    void raiseAndQuit()
    {
        const QString gdbusBase =
            QStringLiteral("call --session --dest org.mpris.MediaPlayer2.zavrek --object-path "
                           "/org/mpris/MediaPlayer2 --method org.mpris.MediaPlayer2.");
        auto* other = new QWidget;
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other));
        QCOMPARE(runTool("gdbus", (gdbusBase + "Raise").split(' ')).exitCode, 0);
        QVERIFY(QTest::qWaitForWindowActive(window()));
        other->close();

        QCOMPARE(runTool("gdbus", (gdbusBase + "Quit").split(' ')).exitCode, 0);
        QVERIFY(waitFor([&] { return !window()->isVisible(); }, 10000));
        QVERIFY(app()->controller()->state().closing);
    }

    void cleanupTestCase() { m_program.stop(); }
};

int main(int argc, char** argv)
{
    // Before the application object: it may open the session bus already.
    PrivateSessionBus bus;
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestMediaControlsE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_media_controls_e2e.moc"
