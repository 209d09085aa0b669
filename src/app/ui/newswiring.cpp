/*
 * Builds the announcement poller with its icon and lazily made popups and starts it, then builds
 * the options dialog launcher over callbacks into the window, the messenger integration, the
 * poller and the controller. It also connects the options button and the news icon to that
 * launcher. Every callback captures the services by reference, so `s` must outlive the poller and
 * launcher made here. s.window, s.controller, s.folder, s.themes, s.messenger, s.keyboard and
 * s.boxes must be set before this runs.
 */
#include "app/ui/newswiring.h"

#include "app/maincontroller.h"
#include "app/themecontroller.h"
#include "app/themelook.h"
#include "app/ui/appservices.h"
#include "app/ui/mainwindow.h"
#include "app/ui/qtmessageboxes.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/themewindowlook.h"
#include "news/announcementpoller.h"
#include "news/ui/labelannouncementicon.h"
#include "news/ui/lazypopuphost.h"
#include "options/messengerintegration.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/qtpanetimer.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

void wireNewsAndOptions(AppServices& s)
{
    MainWindow* w = s.window.get();
    ProgramState& state = s.controller->state();
    s.newsIcon = std::make_unique<LabelAnnouncementIcon>(w->newsIcon());
    s.popupHost = std::make_unique<LazyPopupHost>(*s.folder);
    // The popups take their accent from the theme's hue and saturation as they are at wiring time.
    s.popupHost->setAccent(ThemeLook::accent(s.themes->hue(), s.themes->saturation()));
    s.news =
        std::make_unique<AnnouncementPoller>(state, *s.folder, *w->pane(PaneId::News), *s.newsIcon,
                                             *s.popupHost, QtPaneTimer::factory());
    s.news->start();

    OptionsDialogServices services;
    services.stopBlinking = [&s] { s.news->stopBlinking(); };
    services.nowPlayingCaption = [&s] { return s.window->nowPlayingLabel()->text(); };
    services.publishCaption = [&s](const QString& c) { s.messenger->publishCaption(c); };
    services.clearNowPlaying = [&s] { s.messenger->clearNowPlaying(); };
    services.setAlwaysOnTop = [&s](bool on) { s.window->setAlwaysOnTop(on); };
    // Naming and tab order come after the load and in this order, because both read the state the
    // load has just rebuilt.
    services.load = [&s] {
        s.controller->load();
        // A load makes the frames anew and may change the language.
        s.keyboard->nameControls(s.controller->state().isTurkish());
        s.keyboard->orderTabs();
    };
    services.recommendToContacts = [&s] { s.messenger->recommendToContacts(); };
    services.dressWindow = [&s](QWidget* dialog) { applyThemeLook(dialog, *s.themes); };
    s.optionsDialog = std::make_unique<OptionsDialogLauncher>(
        state, *s.folder, *s.boxes, w->pane(PaneId::Recommend), std::move(services));
    QObject::connect(w->optionsButton(), &QPushButton::clicked, s.app,
                     [&s] { s.optionsDialog->open(); });

    QObject::connect(w, &MainWindow::newsIconClicked, s.app,
                     [&s] { s.optionsDialog->openFromIcon(); });
}
