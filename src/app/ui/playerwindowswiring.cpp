/*
 * Wires the full-screen window and the mini player as two FullScreenController objects over the
 * same selection and player pane. Each has an opener that starts the engine, builds its window,
 * registers it with the key handler and points the media controller at the window's pane. Each
 * close callback points the media controller back at no pane before it calls the controller's own
 * callback. Player-page answers are watched in each of these panes: a ready answer is sent the
 * audio-language preference, and every other answer goes to PlayerRequests.
 */
#include "app/ui/playerwindowswiring.h"

#include "app/keytable.h"
#include "app/maincontroller.h"
#include "app/ui/appservices.h"
#include "app/ui/enginewiring.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowkeys.h"
#include "desktop/desktopbrowser.h"
#include "desktop/desktopexternalplayer.h"
#include "panes/pagerequest.h"
#include "panes/ui/webenginepane.h"
#include "playback/channelswitcher.h"
#include "playback/externalplayer.h"
#include "playback/fullscreencontroller.h"
#include "playback/mediacontroller.h"
#include "playback/playbackcontroller.h"
#include "playback/playerrequests.h"
#include "playback/playerwindows.h"
#include "playback/sleeptimer.h"
#include "playback/ui/doubleclickfilter.h"
#include "playback/ui/fullscreenwindow.h"
#include "playback/ui/miniplayerwindow.h"

#include <QJsonObject>
#include <QPushButton>

namespace {

FullScreenView* openFullScreen(AppServices& s, std::function<void()> closed)
{
    startEngine(s);
    FullScreenView* view = FullScreenWindow::factory(s.profile, s.browser.get(), s.window.get())(
        [&s, closed = std::move(closed)] {
            if (s.media)
                s.media->setFullScreenPane(nullptr);
            closed();
        });
    // Only a real FullScreenWindow gets keys, answer watching and the Esc guard; any other view
    // gets only the media pane.
    if (auto* window = dynamic_cast<FullScreenWindow*>(view)) {
        s.keys->addWindow(window, KeyTable::FullScreenWindow);
        s.keys->watchPane(window->webPane());
        watchPlayerAnswers(s, view->pane());
        // Esc leaves unless the key table gives it to a number being typed.
        window->setEscapeGuard([&s] {
            // True means Esc stays: the key table, asked as if in full screen, names some action
            // other than leaving.
            KeyTable::Situation now;
            now.window = KeyTable::FullScreenWindow;
            now.typingNumber = s.channels && s.channels->isEntering();
            return KeyTable::action(KeyTable::Handler::Window, Qt::Key_Escape, now) !=
                   KeyTable::Action::LeaveFullScreen;
        });
    }
    // Runs for every view, so the media controls follow whichever pane is playing.
    s.media->setFullScreenPane(view->pane());
    return view;
}

// While the mini player is open the main window steps aside.
FullScreenView* openMiniPlayer(AppServices& s, std::function<void()> closed)
{
    startEngine(s);
    MainWindow* w = s.window.get();
    MiniPlayerWindow::Controls controls;
    controls.name = [&s] { return s.channels->current().name; };
    controls.playPause = [&s] { s.media->playPause(); };
    controls.volume = [&s] { return s.media->state().volume; };
    controls.setVolume = [&s](double volume) { s.media->setVolume(volume); };
    controls.turkish = s.controller->state().isTurkish();
    auto* window = new MiniPlayerWindow(s.profile, s.browser.get(),
                                        s.folder->filePath(QStringLiteral("mini-player")),
                                        std::move(controls), [&s, w, closed = std::move(closed)] {
                                            if (s.media)
                                                s.media->setFullScreenPane(nullptr);
                                            closed();
                                            // After an unload the main window stays hidden rather
                                            // than coming back.
                                            if (!s.unloaded) {
                                                w->show();
                                                w->raise();
                                                w->activateWindow();
                                            }
                                        });
    // A set window here marks the mini player as open, and toggleMiniPlayer closes it through this
    // pointer.
    s.miniWindow.window = window;
    s.keys->addWindow(window, KeyTable::MiniPlayer);
    s.keys->watchPane(window->webPane());
    watchPlayerAnswers(s, window->pane());
    // A double click on the mini window runs the same toggle, which closes it.
    new DoubleClickFilter(
        window, [&s] { toggleMiniPlayer(s); }, window);
    s.media->setFullScreenPane(window->pane());
    w->hide();
    return window;
}

} // namespace

void wirePlayerWindows(AppServices& s)
{
    MainWindow* w = s.window.get();
    const ServerBases& bases = s.controller->state().bases;
    s.fullScreen = std::make_unique<FullScreenController>(
        bases, s.playback->selectionHolder(), w->pane(PaneId::Player),
        [&s](std::function<void()> closed) { return openFullScreen(s, std::move(closed)); },
        s.fallbacks.get());
    QObject::connect(w->fullScreenButton(), &QPushButton::clicked, s.fullScreen.get(),
                     &FullScreenController::enter);
    s.mini = std::make_unique<FullScreenController>(
        bases, s.playback->selectionHolder(), w->pane(PaneId::Player),
        [&s](std::function<void()> closed) { return openMiniPlayer(s, std::move(closed)); },
        s.fallbacks.get());

    PlayerWindows::tie(*s.playback, *s.fullScreen, *s.mini);
    s.playerDoubleClick = std::make_unique<DoubleClickFilter>(w->webPane(PaneId::Player)->view(),
                                                              [&s] { toggleMiniPlayer(s); });
}

void watchPlayerAnswers(AppServices& s, BrowserPane* pane)
{
    // With no pane there is nothing to watch.
    if (!pane)
        return;
    QObject::connect(pane, &BrowserPane::mediaReport, s.app, [&s, pane](const MediaReport& report) {
        // Any other report kind is ignored.
        if (report.kind != MediaReport::Kind::PlayerAnswer)
            return;
        const QString op = report.answer.value(QLatin1String("op")).toString();
        // A ready page is sent the preferred audio language; any other op goes to PlayerRequests.
        if (op == QLatin1String("ready"))
            PageRequest::send(pane, PageRequest::playerEvent,
                              QJsonObject{{"op", "prefs"}, {"audioLanguage", s.audioLanguage}});
        else
            s.playerRequests->onAnswer(*pane, report);
    });
}

void toggleMiniPlayer(AppServices& s)
{
    // An open mini player is closed; its close callback brings the main window back.
    if (s.miniWindow.window) {
        s.miniWindow.window->close();
        return;
    }
    // No mini player over full screen, nor without a channel: an empty channel id means nothing is
    // selected to play.
    if (s.fullScreen->isOpen() || ChannelSwitcher::channelId(s.playback->selection()).isEmpty())
        return;
    s.mini->enter();
}

void stepSleep(AppServices& s)
{
    // Advances the sleep timer one step and shows its text in the channel message area.
    s.channels->showMessage(SleepTimer::text(s.sleep->step()));
}
