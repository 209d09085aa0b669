// Changing channels without the mouse, in the whole program on its embedded
// server: typed numbers, Page Down, L, the desktop's Next and Previous (through
// playerctl on a session bus of this test's own), and the last channel playing
// again at the next start without a click. A screen saver of the test's own on
// that bus sees the screen held on while a picture plays. Each case starts the
// program afresh, in a home of its own, from a channel clicked in the menu, so any
// one of them runs alone as well as in the row.
#include "app/maincontroller.h"
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/channelswitcher.h"
#include "playback/playbackcontroller.h"
#include "playback/sleeptimer.h"
#include "playback/ui/fullscreenwindow.h"
#include "playback/ui/miniplayerwindow.h"
#include "support/e2epages.h"
#include "support/fakescreensaver.h"
#include "support/privatesessionbus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDateTime>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

int playerctl(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=zavrek")} + args);
    if (!p.waitForStarted(5000))
        return -1;
    // The program answers the bus from this thread: wait with its events running.
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 15000))
        p.kill();
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestChannelKeysE2e final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    CallLog m_saverCalls;
    QThread m_saverThread;
    std::unique_ptr<FakeScreenSaver> m_saver;
    std::unique_ptr<ZavrekApp> m_app;

    int count(const QString& call) const
    {
        const QStringList calls = m_saverCalls.calls();
        return int(std::count_if(calls.cbegin(), calls.cend(),
                                 [&](const QString& c) { return c.startsWith(call + ' '); }));
    }
    // Whether the screen is held on now, as the screen saver sees it.
    bool held() const
    {
        return count(QStringLiteral("Inhibit")) > count(QStringLiteral("UnInhibit"));
    }
    MainWindow* m_window = nullptr;

    WebEnginePane* player() const { return m_window->webPane(PaneId::Player); }

    void start()
    {
        ZavrekApp::Options options;
        options.home = m_home->path();
        m_app = std::make_unique<ZavrekApp>(options);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        m_window = m_app->mainWindow();
        QVERIFY(waitForMenu(m_window->webPane(PaneId::Menu), 30000));
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QVERIFY(waitFor([&] { return m_app->channels()->canSwitch(); }, 10000));
    }
    // The player pane loads the channel's page, and the menu describes it.
    bool plays(const QString& id)
    {
        const bool ok =
            waitFor([&] { return player()->locationUrl().contains("url=" + id + "*son"); },
                    20000) &&
            waitFor([&] { return m_app->channels()->current().id == id; }, 10000);
        if (!ok)
            qWarning("player at %s, described %s", qPrintable(player()->locationUrl()),
                     qPrintable(m_app->channels()->current().id));
        return ok;
    }
    // The channel `id` clicked in the menu page, as the user would, and playing.
    void tune(const QString& id)
    {
        QVERIFY2(clickChannel(m_window->webPane(PaneId::Menu), id), qPrintable(id));
        QVERIFY(plays(id));
    }
    void press(Qt::Key key)
    {
        // Without a window manager the activation does not come back by itself
        // when another window of the program closes.
        if (!m_window->isActiveWindow()) {
            QApplication::setActiveWindow(m_window);
            QVERIFY(QTest::qWaitForWindowActive(m_window));
        }
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != m_window)
            target = m_window;
        QTest::keyClick(target, key);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "no private bus");
        QVERIFY2(!QStandardPaths::findExecutable("playerctl").isEmpty(),
                 "playerctl is not installed (scripts/install-packages.sh test installs it)");
        QDBusConnection bus = QDBusConnection::sessionBus();
        m_saver = std::make_unique<FakeScreenSaver>(m_saverCalls);
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), m_saver.get(),
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        m_saverThread.start();
        m_saver->moveToThread(&m_saverThread);
    }

    // A fresh home, the program started in it, and the menu's channel 4 clicked.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        start();
        if (!QTest::currentTestFailed())
            tune(QStringLiteral("zavrek.studio"));
    }

    // The program goes, and lets the screen go with it.
    void cleanup()
    {
        m_app.reset();
        m_window = nullptr;
        QVERIFY(waitFor([&] { return !held(); }, 10000));
    }

    // The text over the picture: the typed number with its channel, the banner.
    QString overlayText() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* label = top->findChild<QLabel*>(QStringLiteral("channelOverlayText"));
                label && top->isVisible())
                return label->text();
        return {};
    }

    void numberAndEnter()
    {
        tune(QStringLiteral("zavrek.acik"));
        press(Qt::Key_4);
        QVERIFY2(waitFor([&] { return overlayText().contains(QStringLiteral("Zavrek Stüdyo TV")); },
                         10000),
                 qPrintable(overlayText()));
        QVERIFY(overlayText().contains(QLatin1String(">4<")));
        press(Qt::Key_Return);
        QVERIFY(plays(QStringLiteral("zavrek.studio")));
        QCOMPARE(m_app->channels()->current().number, 4);
        QCOMPARE(m_app->channels()->current().name, QStringLiteral("Zavrek Stüdyo TV"));
        // The banner of the channel that came.
        QVERIFY2(waitFor(
                     [&] {
                         return overlayText().contains(QStringLiteral("Zavrek Stüdyo TV")) &&
                                overlayText().startsWith(QLatin1String("<b>4</b>"));
                     },
                     10000),
                 qPrintable(overlayText()));
    }

    // I: the player page draws the stream's resolution beside the banner.
    void infoShowsTheResolution()
    {
        const QString size =
            QStringLiteral("(function(){var m=document.querySelector('video');"
                           "return m&&m.videoWidth?m.videoWidth+'×'+m.videoHeight:'';})()");
        QString expected;
        QVERIFY(waitFor([&] { return !(expected = runJs(player(), size).toString()).isEmpty(); },
                        30000));
        press(Qt::Key_I);
        const QString box =
            QStringLiteral("(function(){var b=document.getElementById('streaminfo');"
                           "return b&&!b.hidden?b.textContent:'';})()");
        QVERIFY2(
            waitFor([&] { return runJs(player(), box).toString().startsWith(expected); }, 10000),
            qPrintable(runJs(player(), box).toString() + " / " + expected));
    }

    // Held while the video plays; stop lets go, play holds again.
    void screenStaysOnWhileAVideoPlays()
    {
        QVERIFY(waitFor([&] { return held(); }, 30000));
        QCOMPARE(playerctl({"stop"}), 0);
        QVERIFY(waitFor([&] { return !held(); }, 10000));
        QCOMPARE(playerctl({"play"}), 0);
        QVERIFY(waitFor([&] { return held(); }, 30000));
    }

    void pageDownIsTheNextInTheMenu()
    {
        QCOMPARE(m_app->channels()->current().id, QStringLiteral("zavrek.studio"));
        press(Qt::Key_PageDown);
        QVERIFY(plays(QStringLiteral("zavrek.klip")));
    }

    void desktopNextAndPrevious()
    {
        QString can;
        QVERIFY(waitFor(
            [&] {
                QProcess p;
                p.start(QStringLiteral("gdbus"),
                        {"call", "--session", "--dest", "org.mpris.MediaPlayer2.zavrek",
                         "--object-path", "/org/mpris/MediaPlayer2", "--method",
                         "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                         "CanGoNext"});
                waitFor([&] { return p.state() == QProcess::NotRunning; }, 10000);
                can = QString::fromUtf8(p.readAllStandardOutput());
                return can.contains(QLatin1String("true"));
            },
            10000));
        tune(QStringLiteral("zavrek.klip"));
        QCOMPARE(playerctl({"next"}), 0);
        QVERIFY(plays(QStringLiteral("zavrek.ezgi")));
        QCOMPARE(playerctl({"previous"}), 0);
        QVERIFY(plays(QStringLiteral("zavrek.klip")));
    }

    void lastChannel()
    {
        // Neither the next nor the previous in the menu: the one before.
        tune(QStringLiteral("zavrek.acik"));
        tune(QStringLiteral("zavrek.klip"));
        press(Qt::Key_L);
        QVERIFY(plays(QStringLiteral("zavrek.acik")));
    }

    // In full screen the next channel plays in the full-screen window; Esc first
    // ends a number being typed, then leaves, and the small player shows the
    // channel that played last.
    void fullScreenFollowsTheChannel()
    {
        press(Qt::Key_3);
        press(Qt::Key_Return);
        QVERIFY(plays(QStringLiteral("zavrek.acik")));
        QVERIFY(waitFor([&] { return m_window->fullScreenButton()->isVisible(); }, 10000));
        QTest::mouseClick(m_window->fullScreenButton(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return fullScreenWindow() != nullptr; }, 10000));
        FullScreenWindow* full = fullScreenWindow();
        full->setGeometry(0, 0, 480, 360); // small: a software renderer draws it
        QVERIFY(QTest::qWaitForWindowActive(full));
        WebEnginePane* fullPane = full->webPane();
        QVERIFY(waitFor([&] { return fullPane->locationUrl().contains("video_id=zavrek.acik"); },
                        10000));

        // Without a window manager the activation can go back to the main window
        // while its panes load; the keys act only in the active window.
        QApplication::setActiveWindow(full);
        QVERIFY(QTest::qWaitForWindowActive(full));
        QTest::keyClick(full, Qt::Key_PageDown);
        QVERIFY2(waitFor([&] { return fullPane->locationUrl().contains("video_id=zavrek.studio"); },
                         20000),
                 qPrintable(fullPane->locationUrl() + " / " + m_app->playback()->selection() +
                            " / " + player()->locationUrl()));
        QCOMPARE(player()->locationUrl(), QStringLiteral("about:blank"));
        QTest::keyClick(full, Qt::Key_9);
        QTest::keyClick(full, Qt::Key_Escape);
        QVERIFY(!m_app->channels()->isEntering());
        QVERIFY(fullScreenWindow());
        QTest::keyClick(full, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return fullScreenWindow() == nullptr; }, 10000));
        QVERIFY(plays(QStringLiteral("zavrek.studio")));
    }

    // F11 goes full screen on any desktop (plain X11 binds nothing to it by itself).
    void f11GoesFullScreen()
    {
        // As the button: once the player's page is there.
        QVERIFY(waitFor([&] { return m_window->fullScreenButton()->isVisible(); }, 10000));
        press(Qt::Key_F11);
        QVERIFY(waitFor([&] { return fullScreenWindow() != nullptr; }, 10000));
        FullScreenWindow* full = fullScreenWindow();
        QVERIFY(waitFor(
            [&] { return full->webPane()->locationUrl().contains("video_id=zavrek.studio"); },
            10000));
        QApplication::setActiveWindow(full);
        QVERIFY(QTest::qWaitForWindowActive(full));
        QTest::keyClick(full, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return fullScreenWindow() == nullptr; }, 10000));
        QVERIFY(plays(QStringLiteral("zavrek.studio")));
    }

    // P: the picture in a small window on top, the main window out of the way;
    // P there goes back. The window keeps its size for the next time.
    void miniPlayer()
    {
        press(Qt::Key_P);
        QVERIFY(waitFor([&] { return m_app->miniPlayer() && m_app->miniPlayer()->isVisible(); },
                        10000));
        MiniPlayerWindow* mini = m_app->miniPlayer();
        QVERIFY(mini->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(waitFor([&] { return !m_window->isVisible(); }, 5000));
        QVERIFY(waitFor(
            [&] { return mini->webPane()->locationUrl().contains("video_id=zavrek.studio"); },
            10000));
        QCOMPARE(player()->locationUrl(), QStringLiteral("about:blank"));
        // Its controls speak the program's language.
        QStringList names;
        for (const QToolButton* button : mini->findChildren<QToolButton*>())
            names << button->accessibleName();
        QVERIFY2(names.contains(m_app->controller()->state().isTurkish()
                                    ? QStringLiteral("Oynat / Duraklat")
                                    : QStringLiteral("Play / Pause")),
                 qPrintable(names.join(" | ")));
        mini->resize(333, 222);
        QApplication::setActiveWindow(mini);
        QVERIFY(QTest::qWaitForWindowActive(mini));
        QTest::keyClick(mini, Qt::Key_P);
        QVERIFY(waitFor([&] { return m_app->miniPlayer() == nullptr; }, 10000));
        QVERIFY(m_window->isVisible());
        QVERIFY(plays(QStringLiteral("zavrek.studio")));

        press(Qt::Key_P);
        QVERIFY(waitFor([&] { return m_app->miniPlayer() && m_app->miniPlayer()->isVisible(); },
                        10000));
        QCOMPARE(m_app->miniPlayer()->size(), QSize(333, 222));
        m_app->miniPlayer()->close();
        QVERIFY(waitFor([&] { return m_window->isVisible(); }, 5000));
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void lastChannelPlaysAtTheNextStart()
    {
        tune(QStringLiteral("zavrek.klip"));
        tune(QStringLiteral("zavrek.studio"));
        QVERIFY(waitFor([&] { return held(); }, 30000));
        m_app.reset();
        // Let go when the program goes.
        QVERIFY(waitFor([&] { return !held(); }, 10000));
        m_window = nullptr;
        start();
        QVERIFY2(plays(QStringLiteral("zavrek.studio")),
                 qPrintable(player()->locationUrl() + " / " + m_app->channels()->current().id));
    }

    // The sleep timer's end: playback stops and the window says so over the
    // picture; the now-playing line, which names programmes, is emptied, so a
    // later options save does not publish the notice as the programme.
    void sleepTimerStopsPlayback()
    {
        SleepTimer* sleep = m_app->sleepTimer();
        QVERIFY(waitFor([&] { return held(); }, 30000));
        sleep->setProgrammeEnd(QDateTime::currentMSecsSinceEpoch() + 1500);
        sleep->set(SleepTimer::Setting::ProgrammeEnd);
        QCOMPARE(sleep->setting(), SleepTimer::Setting::ProgrammeEnd);
        QString status;
        QVERIFY(waitFor([&] { return playerctl({"status"}, &status) == 0 && status == "Stopped"; },
                        20000));
        QCOMPARE(sleep->setting(), SleepTimer::Setting::Off);
        QVERIFY2(waitFor([&] { return overlayText().contains(SleepTimer::expiredText()); }, 5000),
                 qPrintable(overlayText()));
        QCOMPARE(m_window->nowPlayingLabel()->text(), QString());
        QVERIFY(waitFor([&] { return !held(); }, 10000));

        m_app->optionsDialog()->open();
        OptionsDialog* dialog = m_app->optionsDialog()->dialog();
        QVERIFY(dialog);
        dialog->check(2)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return !m_app->optionsDialog()->dialog(); }, 10000));
        QString title;
        playerctl({"metadata", "xesam:title"}, &title);
        QVERIFY2(!title.contains(SleepTimer::expiredText()), qPrintable(title));
    }

    void cleanupTestCase()
    {
        QMetaObject::invokeMethod(
            m_saver.get(), [this] { m_saver->moveToThread(thread()); },
            Qt::BlockingQueuedConnection);
        m_saverThread.quit();
        m_saverThread.wait();
        m_saver.reset();
    }
};

int main(int argc, char** argv)
{
    // Before the application object: it may open the session bus already.
    PrivateSessionBus bus;
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestChannelKeysE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_channel_keys_e2e.moc"
