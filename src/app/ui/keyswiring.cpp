/*
 * Sets up keyboard handling for the main window. KeyActions gets hooks that reach the other
 * services. WindowKeys gets a callback that performs an action and a check for channel-number
 * entry, and it watches the window and each pane. Every window-level binding marked for the main
 * window also becomes a QShortcut on it. s.channels, s.media, s.window and s.app must already
 * exist when this runs.
 */
#include "app/ui/keyswiring.h"

#include "app/chromecontroller.h"
#include "app/keyactions.h"
#include "app/keytable.h"
#include "app/ui/appservices.h"
#include "app/ui/listsbridge.h"
#include "app/ui/mainwindow.h"
#include "app/ui/playerwindowswiring.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/windowkeys.h"
#include "app/ui/windowwiring.h"
#include "news/announcementpoller.h"
#include "news/ui/lazypopuphost.h"
#include "playback/channelswitcher.h"

#include <QShortcut>

void wireKeys(AppServices& s)
{
    MainWindow* w = s.window.get();
    KeyActions::Hooks hooks;
    // The hooks capture s by reference; this holds because keyActions is itself a member of s.
    hooks.sleepTimer = [&s] { stepSleep(s); };
    hooks.miniPlayer = [&s] { toggleMiniPlayer(s); };
    // Plain X11 binds nothing to full screen, GNOME Ctrl+F11.
    hooks.fullScreen = [&s] { goFullScreen(s); };
    hooks.quit = [&s] { s.chrome->closeProgram(); };
    hooks.listsWindow = [&s] { s.lists->openWindow(s.window.get()); };
    hooks.stepRegion = [&s](bool backwards) { s.keyboard->stepRegion(backwards); };
    hooks.showAnnouncement = [&s] { s.news->showNewestAgain(); };
    hooks.closeNewestPopup = [&s] { s.popupHost->closeNewest(); };
    // s.channels and s.media are dereferenced here, so both must be created before wireKeys.
    s.keyActions = std::make_unique<KeyActions>(*s.channels, *s.media, std::move(hooks));
    s.keys = std::make_unique<WindowKeys>(
        [&s](KeyTable::Action action, QKeyCombination key) {
            return s.keyActions->perform(action, key);
        },
        [&s] { return s.channels && s.channels->isEntering(); });
    s.keys->addWindow(w, KeyTable::MainWindow);
    for (int i = 0; i < PaneCount; ++i) {
        const auto id = static_cast<PaneId>(i);
        // Only the menu pane is watched with the flag set.
        s.keys->watchPane(w->webPane(id), id == PaneId::Menu);
    }
    // The main window's own keys, wherever its focus is: popups take no focus, so
    // F7 and F8 reach them from here.
    for (const KeyTable::Binding& b : KeyTable::bindings(KeyTable::Handler::Window)) {
        // Bindings meant only for other windows are skipped.
        if (!(b.windows & KeyTable::MainWindow))
            continue;
        // Copied out of the loop reference so that each shortcut's lambda keeps its own action and
        // key.
        const KeyTable::Action action = b.action;
        const QKeyCombination key = b.key;
        // Each shortcut is a child of the main window and goes with it. s.app is the connection's
        // context.
        QObject::connect(new QShortcut(QKeySequence(key), w), &QShortcut::activated, s.app,
                         [&s, action, key] { s.keyActions->perform(action, key); });
    }
}
