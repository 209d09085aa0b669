#include "app/ui/zavrekapp.h"

#include "app/chromecontroller.h"
#include "app/maincontroller.h"
#include "app/themecontroller.h"
#include "app/themelook.h"
#include "app/themetable.h"
#include "app/ui/colourpanel.h"
#include "app/ui/mainwindow.h"
#include "app/ui/picturebutton.h"
#include "app/ui/qtmessageboxes.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/themewindowlook.h"
#include "news/announcementpoller.h"
#include "news/ui/labelannouncementicon.h"
#include "news/ui/lazypopuphost.h"
#include "options/messengerintegration.h"
#include "options/ui/desktopmessenger.h"
#include "options/ui/mprisnowplaying.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/fullscreencontroller.h"
#include "panes/mediacontroller.h"
#include "panes/panefallbacks.h"
#include "panes/playbackcontroller.h"
#include "panes/qtpanetimer.h"
#include "panes/tickercontroller.h"
#include "panes/ui/desktopbrowser.h"
#include "panes/ui/fullscreenwindow.h"
#include "panes/ui/mediakeyfilter.h"
#include "panes/ui/openglprobe.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QWindow>

Q_LOGGING_CATEGORY(lcRender, "zavrek.render", QtInfoMsg)

ZavrekApp::ZavrekApp(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

ZavrekApp::~ZavrekApp()
{
    unload();
    // Controllers refer to the window; the window's panes to the profile.
    m_keyboard.reset();
    m_optionsDialog.reset();
    m_news.reset();
    m_popupHost.reset();
    m_newsIcon.reset();
    m_ticker.reset();
    if (m_mpris)
        m_mpris->setMediaControl(nullptr);
    m_mediaKeys.reset();
    m_fullScreen.reset();
    m_media.reset();
    m_playback.reset();
    m_fallbacks.reset();
    m_chrome.reset();
    m_themes.reset();
    m_messenger.reset();
    m_controller.reset();
    m_window.reset();
    m_mpris.reset();
    m_server.reset();
}

bool ZavrekApp::resolveServers(ServerBases& bases)
{
    const auto conf = readWholeFile(m_folder->filePath(QStringLiteral("zavrek.conf")));
    const ServerConfig::Result config =
        ServerConfig::resolve(m_options.cli, conf ? QString::fromUtf8(*conf) : QString());
    if (!config.errors.isEmpty()) {
        m_error = config.errors.join(QLatin1Char('\n'));
        return false;
    }
    bases = config.bases;
    if (!config.useEmbeddedServer)
        return true;

    // No content server named: the program brings its own, on loopback only. It
    // asks for the port of the last run first: the pages keep what they remember
    // (favourite channels, recently played, the volume) per address, and a new
    // port would be a new address with nothing in it.
    m_server = std::make_unique<zavrek::server::EmbeddedServer>();
    const QString portFile = m_folder->filePath(QStringLiteral("server-port"));
    auto serverOptions = zavrek::server::ServerOptions::defaults();
    const auto remembered = readWholeFile(portFile);
    bool portOk = false;
    const uint lastPort = remembered ? remembered->trimmed().toUInt(&portOk) : 0;
    serverOptions.port = portOk && lastPort >= 1024 && lastPort <= 65535 ? quint16(lastPort) : 0;
    if (serverOptions.port != 0 && !m_server->start(serverOptions))
        serverOptions.port = 0; // taken by now: any free one, remembered from now on
    if (!m_server->isRunning() && !m_server->start(serverOptions)) {
        m_error = tr("The built-in content server could not be started. Name a content server "
                     "with --content-server URL.");
        return false;
    }
    if (m_server->port() != lastPort)
        writeFileAtomically(portFile, QByteArray::number(m_server->port()) + '\n');
    const QString base = m_server->baseUrl();
    bases.content = base;
    if (bases.ticker.isEmpty())
        bases.ticker = base;
    if (bases.video.isEmpty())
        bases.video = base;
    return true;
}

bool ZavrekApp::chooseRenderPath()
{
    // The command line wins over zavrek.conf.
    QString asked = m_options.render;
    QString source = QStringLiteral("--render");
    if (asked.isEmpty()) {
        const auto conf = readWholeFile(m_folder->filePath(QStringLiteral("zavrek.conf")));
        asked = ServerConfig::confValue(conf ? QString::fromUtf8(*conf) : QString(),
                                        RenderPath::confKey());
        source = QStringLiteral("zavrek.conf render=");
    }
    const auto request = RenderPath::parseRequest(asked);
    if (!request) {
        m_error = tr("%1: \"%2\" is not one of software, gpu, auto").arg(source, asked);
        return false;
    }
    std::optional<QString> renderer;
    if (*request == RenderPath::Request::Automatic)
        renderer = OpenGlProbe::rendererString();
    m_renderPath = RenderPath::choose(*request, renderer);
    if (*request != RenderPath::Request::Automatic)
        m_renderPath.reason += QStringLiteral(" (%1)").arg(source);
    WebEngineEnvironment::useRenderPath(m_renderPath.kind);
    qCInfo(lcRender).noquote() << "rendering path:" << RenderPath::name(m_renderPath.kind) << "-"
                               << m_renderPath.reason;
    return true;
}

bool ZavrekApp::start()
{
    m_folder = std::make_unique<ProgramFolder>(ProgramFolder::resolvePath(m_options.home));
    if (!m_folder->seed(ProgramFolder::bundledDataPath())) {
        m_error = tr("The program folder %1 cannot be created, or cannot be read and written.")
                      .arg(m_folder->path());
        return false;
    }
    if (!chooseRenderPath())
        return false;
    ServerBases bases;
    if (!resolveServers(bases))
        return false;

    m_browser = std::make_unique<DesktopBrowser>();
    // The panes wait for the engine, which starts once the window is on screen.
    m_window = std::make_unique<MainWindow>(nullptr, m_browser.get());
    m_controller = std::make_unique<MainController>(*m_window, *m_folder, bases);
    ProgramState& state = m_controller->state();

    m_boxes = std::make_unique<QtMessageBoxes>(m_window.get());
    m_mpris = std::make_unique<MprisNowPlaying>();
    m_messenger = std::make_unique<MessengerIntegration>(
        state, m_window->pane(PaneId::Recommend), *m_boxes, *m_mpris, createDesktopMessenger());
    m_controller->setMessengerFactory(
        [this] { m_messenger->setMessenger(createDesktopMessenger()); });

    m_themes = std::make_unique<ThemeController>(
        *m_window, m_window->surfaces(), *m_window->pane(PaneId::Colour),
        *m_window->pane(PaneId::Menu), *m_window->pane(PaneId::Banner), state,
        m_controller->settings(), *m_folder);

    ChromeController::Hooks hooks;
    hooks.recolour = [this] { m_themes->onHueChanged(); };
    hooks.startPanelTimer = [this](int ms) { m_themes->startPanelTimer(ms); };
    hooks.stopPanelTimer = [this] { m_themes->stopPanelTimer(); };
    hooks.stopAnnouncementPoll = [this] {
        if (m_news)
            m_news->stop();
    };
    hooks.emptySelection = [this] {
        if (m_playback)
            m_playback->closeProgram();
    };
    m_chrome = std::make_unique<ChromeController>(*m_window, m_window->surfaces(),
                                                  *m_window->pane(PaneId::Banner), state, *m_folder,
                                                  std::move(hooks));
    wireWindow();

    m_controller->load();
    wirePanes();
    wireMediaControls();
    wireNewsAndOptions();
    m_keyboard->nameControls(state.isTurkish());
    m_keyboard->orderTabs();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    // The window itself holds the focus at first: Space plays and pauses there,
    // and the first Tab goes to the first caption button.
    m_window->setFocus(Qt::ActiveWindowFocusReason);
    m_window->show();
    m_window->activateWindow();
    startEngine();
    return true;
}

void ZavrekApp::startEngine()
{
    if (m_profile)
        return;
    // Until the window is on screen and painted, bounded: a window that is never
    // shown (minimised at start, a display that does not say) must not hold the
    // program up. Clicks and keys wait in the queue until the panes exist.
    QElapsedTimer waited;
    waited.start();
    const QWindow* handle = m_window->windowHandle();
    while (handle && !handle->isExposed() && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (!handle->isExposed())
            QThread::msleep(2);
    }
    if (handle && handle->isExposed()) {
        m_window->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    qCDebug(lcRender, "window on screen after %lld ms; starting the web engine", waited.elapsed());
    m_profile = WebEngineEnvironment::sharedProfile(m_folder->path(), this);
    m_window->attachPanes(m_profile);
    // The pages' own widgets exist from here on; they join the Tab chain in place.
    if (m_keyboard)
        m_keyboard->orderTabs();
}

void ZavrekApp::wireWindow()
{
    MainWindow* w = m_window.get();
    connect(w, &MainWindow::activated, this, [this] { m_themes->applyTheme(); });
    connect(w, &MainWindow::closing, this, &ZavrekApp::unload);

    const struct
    {
        PictureButton* button;
        ChromeController::Button which;
    } caption[] = {
        {w->aboutButton(), ChromeController::Button::About},
        {w->minimiseButton(), ChromeController::Button::Minimize},
        {w->closeButton(), ChromeController::Button::Close},
    };
    for (const auto& c : caption) {
        const auto which = c.which;
        connect(c.button, &PictureButton::hovered, this,
                [this, which] { m_chrome->pointerMoved(which); });
        connect(
            c.button, &PictureButton::pressed, this,
            [this, which](Qt::MouseButton, Qt::KeyboardModifiers) { m_chrome->pressed(which); });
        connect(c.button, &PictureButton::released, this,
                [this, which](Qt::MouseButton) { m_chrome->released(which); });
        connect(c.button, &PictureButton::clicked, this,
                [this, which] { m_chrome->clicked(which); });
    }

    const struct
    {
        PictureButton* button;
        ThemeView::Arrow arrow;
    } arrows[] = {{w->themeLeftArrow(), ThemeView::Arrow::Left},
                  {w->themeRightArrow(), ThemeView::Arrow::Right}};
    for (const auto& a : arrows) {
        const auto arrow = a.arrow;
        connect(a.button, &PictureButton::pressed, this,
                [this, arrow](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                    m_themes->arrowPressed(arrow, button, modifiers);
                });
        connect(a.button, &PictureButton::released, this,
                [this, arrow](Qt::MouseButton) { m_themes->arrowReleased(arrow); });
    }
    w->colourPanel()->connectTo(m_themes.get());

    m_keyboard = std::make_unique<SkinKeyboard>(*w);
    // What the program draws itself follows the skin's colours.
    connect(m_themes.get(), &ThemeController::recoloured, this, [this] {
        const QColor accent = ThemeLook::accent(m_themes->hue(), m_themes->saturation());
        m_window->setLookAccent(accent);
        m_keyboard->setRingColour(ThemeLook::focusRingColour(accent));
        if (m_optionsDialog && m_optionsDialog->dialog())
            applyThemeLook(m_optionsDialog->dialog(), *m_themes);
        if (m_popupHost)
            m_popupHost->setAccent(accent);
    });

    // The skin has no menu bar: the usual keys close the program and go full screen.
    connect(new QShortcut(QKeySequence::Quit, w), &QShortcut::activated, this,
            [this] { m_chrome->closeProgram(); });
    connect(new QShortcut(QKeySequence::FullScreen, w), &QShortcut::activated, this, [w] {
        if (w->fullScreenButton()->isVisible())
            w->fullScreenButton()->click();
    });
}

void ZavrekApp::wirePanes()
{
    MainWindow* w = m_window.get();
    ProgramState& state = m_controller->state();
    auto paneOf = [w](PaneId id) { return w->pane(id); };

    m_fallbacks = std::make_unique<PaneFallbacks>(QtPaneTimer::factory());
    // The offline page speaks the program's language and wears the current theme.
    m_fallbacks->setOfflineAddress([this] {
        const ProgramState& now = m_controller->state();
        const std::optional<ThemeRow> row = ThemeTable::row(m_themes->position());
        return PaneFallbacks::offlineAddress(now.isTurkish(), row ? row->lightColour : QString(),
                                             row ? row->darkColour : QString());
    });
    m_fallbacks->watchMainPanes(paneOf, state.bases);

    PlaybackController::Panes panes;
    panes.banner = w->pane(PaneId::Banner);
    panes.menu = w->pane(PaneId::Menu);
    panes.centre = w->pane(PaneId::Centre);
    panes.news = w->pane(PaneId::News);
    panes.player = w->pane(PaneId::Player);
    panes.ticker = w->pane(PaneId::Ticker);
    MessengerIntegration* messenger = m_messenger.get();
    m_playback = std::make_unique<PlaybackController>(
        state, panes, *w, *m_browser,
        [messenger](const NowPlaying& line) { messenger->publishNowPlaying(line); },
        m_fallbacks.get());

    // The media controls follow the full-screen window's pane while it is open.
    m_media = std::make_unique<MediaController>(w->pane(PaneId::Player));
    auto fullScreenWindows = [this, w](std::function<void()> closed) -> FullScreenView* {
        startEngine();
        FullScreenView* view = FullScreenWindow::factory(m_profile, m_browser.get(),
                                                         w)([this, closed = std::move(closed)] {
            if (m_media)
                m_media->setFullScreenPane(nullptr);
            closed();
        });
        if (auto* window = dynamic_cast<FullScreenWindow*>(view)) {
            m_mediaKeys->addWindow(window);
            m_mediaKeys->watchPane(window->webPane());
        }
        m_media->setFullScreenPane(view->pane());
        return view;
    };
    m_fullScreen = std::make_unique<FullScreenController>(
        state.bases, m_playback->selectionHolder(), w->pane(PaneId::Player),
        std::move(fullScreenWindows), m_fallbacks.get());
    connect(w->fullScreenButton(), &QPushButton::clicked, m_fullScreen.get(),
            &FullScreenController::enter);

    m_ticker = std::make_unique<TickerController>(w->pane(PaneId::Ticker), *w, *m_browser,
                                                  QtPaneTimer::factory());
    connect(w, &MainWindow::tickerLabelClicked, m_ticker.get(), &TickerController::onLabelClick);
    connect(w, &MainWindow::tickerLabelHovered, m_ticker.get(),
            &TickerController::onLabelMouseMove);
}

void ZavrekApp::wireMediaControls()
{
    MainWindow* w = m_window.get();
    PlaybackController* playback = m_playback.get();
    m_media->setSelectionProbe(
        [playback] { return !playback->selectionHolder().text().isEmpty(); });

    m_mediaKeys = std::make_unique<MediaKeyFilter>(m_media.get());
    m_mediaKeys->addWindow(w);
    for (int i = 0; i < PaneCount; ++i)
        m_mediaKeys->watchPane(w->webPane(static_cast<PaneId>(i)));

    m_mpris->setMediaControl(m_media.get());
    m_mpris->setWindowActions(
        [w] {
            if (w->isMinimized())
                w->showNormal();
            w->show();
            w->raise();
            w->activateWindow();
        },
        [this] {
            if (m_chrome && !m_unloaded)
                m_chrome->closeProgram();
        });
}

void ZavrekApp::wireNewsAndOptions()
{
    MainWindow* w = m_window.get();
    ProgramState& state = m_controller->state();
    m_newsIcon = std::make_unique<LabelAnnouncementIcon>(w->newsIcon());
    m_popupHost = std::make_unique<LazyPopupHost>(*m_folder);
    m_popupHost->setAccent(ThemeLook::accent(m_themes->hue(), m_themes->saturation()));
    m_news =
        std::make_unique<AnnouncementPoller>(state, *m_folder, *w->pane(PaneId::News), *m_newsIcon,
                                             *m_popupHost, QtPaneTimer::factory());
    m_news->start();

    OptionsDialogServices services;
    services.stopBlinking = [this] { m_news->stopBlinking(); };
    services.nowPlayingCaption = [this] { return m_window->nowPlayingLabel()->text(); };
    services.publishCaption = [this](const QString& c) { m_messenger->publishCaption(c); };
    services.clearNowPlaying = [this] { m_messenger->clearNowPlaying(); };
    services.setAlwaysOnTop = [this](bool on) { m_window->setAlwaysOnTop(on); };
    services.load = [this] {
        m_controller->load();
        // A load makes the frames anew and may change the language.
        m_keyboard->nameControls(m_controller->state().isTurkish());
        m_keyboard->orderTabs();
    };
    services.recommendToContacts = [this] { m_messenger->recommendToContacts(); };
    services.dressWindow = [this](QWidget* dialog) { applyThemeLook(dialog, *m_themes); };
    m_optionsDialog = std::make_unique<OptionsDialogLauncher>(
        state, *m_folder, *m_boxes, w->pane(PaneId::Recommend), std::move(services));
    connect(w->optionsButton(), &QPushButton::clicked, this, [this] { m_optionsDialog->open(); });

    // Popups take no focus: from the main window, F7 shows the newest announcement
    // again and F8 closes the newest popup on screen.
    connect(new QShortcut(QKeySequence(Qt::Key_F7), w), &QShortcut::activated, this, [this] {
        const QString newest = AnnouncementPoller::storedAnnouncement(*m_folder);
        if (!newest.isEmpty())
            m_popupHost->addPopup(newest);
    });
    connect(new QShortcut(QKeySequence(Qt::Key_F8), w), &QShortcut::activated, this,
            [this] { m_popupHost->closeNewest(); });
    connect(w, &MainWindow::newsIconClicked, this, [this] { m_optionsDialog->openFromIcon(); });
}

void ZavrekApp::unload()
{
    if (m_unloaded || !m_window)
        return;
    m_unloaded = true;
    if (m_news)
        m_news->stop();
    if (m_optionsDialog)
        m_optionsDialog->closeDialog();
    if (m_popupHost)
        m_popupHost->release();
    // Every other window of the program goes with the main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != m_window.get() && top->isVisible())
            top->close();
    if (m_messenger)
        m_messenger->clearNowPlaying();
}
