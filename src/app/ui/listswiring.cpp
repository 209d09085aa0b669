#include "app/ui/listswiring.h"

#include "app/themecontroller.h"
#include "app/ui/appservices.h"
#include "app/ui/listsbridge.h"
#include "app/ui/mainwindow.h"
#include "app/ui/themewindowlook.h"
#include "base/serverbases.h"
#include "desktop/singleinstance.h"
#include "lists/ui/dropcatcher.h"
#include "playback/playbackcontroller.h"
#include "playback/resumechannel.h"

#include <QPushButton>
#include <QShortcut>

void wireLists(AppServices& s)
{
    MainWindow* w = s.window.get();
    ListsBridge::Hooks hooks;
    // A stream opened from outside plays exactly as a click in the menu would.
    hooks.select = [&s](const QString& title) {
        if (s.playback && !s.unloaded)
            s.playback->onMenuTitle(title);
    };
    hooks.reloadMenu = [w] {
        if (BrowserPane* menu = w->pane(PaneId::Menu))
            menu->refresh();
    };
    hooks.dressWindow = [&s](QWidget* window) { applyThemeLook(window, *s.themes); };
    // zavrek.conf stays the one place of the setting: the box rewrites its line
    // and keeps the rest of the user's file as written. It counts from the next start.
    hooks.resumeEnabled = [&s] { return ResumeChannel::enabledByConf(s.confText()); };
    hooks.setResume = [&s](bool on) {
        const QString text = ServerConfig::withConfValue(
            s.confText(), ResumeChannel::confKey(), on ? QStringLiteral("1") : QStringLiteral("0"));
        return writeFileAtomically(s.folder->filePath(QStringLiteral("zavrek.conf")),
                                   text.toUtf8());
    };
    s.lists->setHooks(std::move(hooks));
    QObject::connect(w->listsButton(), &QPushButton::clicked, s.app,
                     [&s] { s.lists->openWindow(s.window.get()); });

    s.drops = std::make_unique<DropCatcher>(w);
    QObject::connect(s.drops.get(), &DropCatcher::dropped, s.app,
                     [&s](const QStringList& locations) {
                         for (const QString& location : locations)
                             s.lists->open(location);
                     });

    // The first program of the session takes what later starts hand over.
    s.instance = std::make_unique<SingleInstance>();
    if (s.instance->claim()) {
        QObject::connect(s.instance.get(), &SingleInstance::openRequested, s.app,
                         [&s, w](const QString& location) {
                             if (w->isMinimized())
                                 w->showNormal();
                             w->raise();
                             w->activateWindow();
                             s.lists->open(location);
                         });
    }
}
