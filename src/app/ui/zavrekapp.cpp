/*
 * Builds the application and takes it down again. start() makes the program folder, the render
 * path and the servers, and returns false with m_error set if any of these fails. It then builds
 * the window, the controller and the services in AppServices, wires them in a set order, names the
 * controls, lays the Tab chain and shows the window. unload runs when the window closes and again
 * from the destructor. It does its work once: it stops the announcement poll, closes the other
 * windows, clears the now-playing state and lets the screen blank.
 */
#include "app/ui/zavrekapp.h"

#include "app/chromecontroller.h"
#include "app/maincontroller.h"
#include "app/themecontroller.h"
#include "app/ui/enginewiring.h"
#include "app/ui/keyswiring.h"
#include "app/ui/listsbridge.h"
#include "app/ui/listswiring.h"
#include "app/ui/mainwindow.h"
#include "app/ui/mediacontrolswiring.h"
#include "app/ui/newswiring.h"
#include "app/ui/paneswiring.h"
#include "app/ui/playerwindowswiring.h"
#include "app/ui/qtmessageboxes.h"
#include "app/ui/renderwiring.h"
#include "app/ui/serverwiring.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/televisionwiring.h"
#include "app/ui/windowwiring.h"
#include "desktop/desktopbrowser.h"
#include "desktop/desktopmessenger.h"
#include "desktop/mprisnowplaying.h"
#include "news/announcementpoller.h"
#include "news/ui/lazypopuphost.h"
#include "options/messengerintegration.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "playback/awakekeeper.h"
#include "playback/playbackcontroller.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

ZavrekApp::ZavrekApp(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    // The context object of every connection the wiring makes, so those lambdas end with this
    // object.
    m_s.app = this;
}

// The services go in the reverse of their making (AppServices), the web profile
// after them with this object's children.
ZavrekApp::~ZavrekApp()
{
    unload();
}

bool ZavrekApp::start()
{
    m_s.folder = std::make_unique<ProgramFolder>(ProgramFolder::resolvePath(m_options.home));
    if (!m_s.folder->seed(ProgramFolder::bundledDataPath())) {
        m_error = tr("The program folder %1 cannot be created, or cannot be read and written.")
                      .arg(m_s.folder->path());
        return false;
    }
    m_s.conf = m_s.confText();
    // On failure chooseRenderPath has written m_error.
    const auto renderPath = chooseRenderPath(m_options.render, m_s.conf, m_error);
    if (!renderPath)
        return false;
    m_renderPath = *renderPath;
    ServerBases bases;
    if (!startServers(m_s, m_options.cli, bases, m_error))
        return false;

    m_s.browser = std::make_unique<DesktopBrowser>();
    // The panes wait for the engine, which starts once the window is on screen.
    m_s.window = std::make_unique<MainWindow>(nullptr, m_s.browser.get());
    m_s.controller = std::make_unique<MainController>(*m_s.window, *m_s.folder, bases);
    ProgramState& state = m_s.controller->state();

    m_s.boxes = std::make_unique<QtMessageBoxes>(m_s.window.get());
    m_s.mpris = std::make_unique<MprisNowPlaying>();
    m_s.messenger =
        std::make_unique<MessengerIntegration>(state, m_s.window->pane(PaneId::Recommend),
                                               *m_s.boxes, *m_s.mpris, createDesktopMessenger());
    m_s.controller->setMessengerFactory(
        [this] { m_s.messenger->setMessenger(createDesktopMessenger()); });

    m_s.themes = std::make_unique<ThemeController>(
        *m_s.window, m_s.window->surfaces(), *m_s.window->pane(PaneId::Colour),
        *m_s.window->pane(PaneId::Menu), *m_s.window->pane(PaneId::Banner), state,
        m_s.controller->settings(), *m_s.folder);

    // ChromeController reaches other services only through these hooks. News and playback are
    // built later by the wiring, so their hooks check for null.
    ChromeController::Hooks hooks;
    hooks.recolour = [this] { m_s.themes->onHueChanged(); };
    hooks.startPanelTimer = [this](int ms) { m_s.themes->startPanelTimer(ms); };
    hooks.stopPanelTimer = [this] { m_s.themes->stopPanelTimer(); };
    hooks.stopAnnouncementPoll = [this] {
        if (m_s.news)
            m_s.news->stop();
    };
    hooks.emptySelection = [this] {
        if (m_s.playback)
            m_s.playback->closeProgram();
    };
    m_s.chrome = std::make_unique<ChromeController>(*m_s.window, m_s.window->surfaces(),
                                                    *m_s.window->pane(PaneId::Banner), state,
                                                    *m_s.folder, std::move(hooks));
    // Closing unloads while every service still exists.
    connect(m_s.window.get(), &MainWindow::closing, this, &ZavrekApp::unload);
    // Must come before the keyboard is used below, since it creates s.keyboard.
    wireWindow(m_s);

    m_s.controller->load();
    wirePanes(m_s);
    wirePlayerWindows(m_s);
    wireMediaControls(m_s);
    wireTelevision(m_s);
    wireKeys(m_s);
    wireNewsAndOptions(m_s);
    wireLists(m_s);
    // The user's language replaces the Turkish names set at construction. The chain is laid once
    // every pane's wiring is done.
    m_s.keyboard->nameControls(state.isTurkish());
    m_s.keyboard->orderTabs();

    // Centres the frame on the primary screen's free area. Without a screen the window keeps its
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_s.window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_s.window->move(frame.topLeft());
    }
    // The window itself holds the focus at first: Space plays and pauses there,
    // and the first Tab goes to the first caption button.
    m_s.window->setFocus(Qt::ActiveWindowFocusReason);
    m_s.window->show();
    m_s.window->activateWindow();
    startEngine(m_s);
    // Locations given at start open in the lists window.
    for (const QString& location : std::as_const(m_options.open))
        m_s.lists->open(location);
    return true;
}

void ZavrekApp::unload()
{
    // A second call returns at once, as does a call when start failed before the window was made.
    if (m_s.unloaded || !m_s.window)
        return;
    m_s.unloaded = true;
    if (m_s.news)
        m_s.news->stop();
    if (m_s.optionsDialog)
        m_s.optionsDialog->closeDialog();
    if (m_s.popupHost)
        m_s.popupHost->release();
    // Every other window of the program goes with the main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != m_s.window.get() && top->isVisible())
            top->close();
    if (m_s.messenger)
        m_s.messenger->clearNowPlaying();
    // The screen may blank again once the program is going.
    m_s.awakeKeeper.reset();
}
