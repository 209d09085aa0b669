#include "app/ui/zavrekapp.h"

#include "app/chromecontroller.h"
#include "app/maincontroller.h"
#include "app/themecontroller.h"
#include "app/themelook.h"
#include "app/themetable.h"
#include "app/ui/colourpanel.h"
#include "app/ui/listsbridge.h"
#include "app/ui/mainwindow.h"
#include "app/ui/picturebutton.h"
#include "app/ui/qtmessageboxes.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/themewindowlook.h"
#include "base/localeinfo.h"
#include "lists/ui/dropcatcher.h"
#include "lists/ui/listwindow.h"
#include "desktop/singleinstance.h"
#include "news/announcementpoller.h"
#include "news/ui/labelannouncementicon.h"
#include "news/ui/lazypopuphost.h"
#include "options/messengerintegration.h"
#include "desktop/dbusscreenawake.h"
#include "desktop/desktopmessenger.h"
#include "desktop/mprisnowplaying.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "playback/awakekeeper.h"
#include "playback/channelswitcher.h"
#include "playback/externalplayer.h"
#include "playback/fullscreencontroller.h"
#include "playback/mediacontroller.h"
#include "playback/mediareport.h"
#include "panes/pagerequest.h"
#include "panes/panefallbacks.h"
#include "playback/playbackcontroller.h"
#include "panes/qtpanetimer.h"
#include "playback/resumechannel.h"
#include "playback/sleeptimer.h"
#include "panes/tickercontroller.h"
#include "playback/ui/channeloverlay.h"
#include "desktop/desktopbrowser.h"
#include "desktop/desktopexternalplayer.h"
#include "playback/ui/doubleclickfilter.h"
#include "playback/ui/fullscreenwindow.h"
#include "playback/ui/mediakeyfilter.h"
#include "playback/ui/miniplayerwindow.h"
#include "panes/ui/openglprobe.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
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
    m_instance.reset();
    m_drops.reset();
    // A window of its own, not the main window's: it goes before the web profile.
    delete m_miniWindow;
    m_playerDoubleClick.reset();
    m_mini.reset();
    // Controllers refer to the window; the window's panes to the profile.
    m_keyboard.reset();
    m_optionsDialog.reset();
    m_news.reset();
    m_popupHost.reset();
    m_newsIcon.reset();
    m_ticker.reset();
    if (m_mpris) {
        m_mpris->setMediaControl(nullptr);
        m_mpris->setChannelSteps({}, {});
    }
    // Lets go of the screen before anything else goes.
    m_awakeKeeper.reset();
    m_awake.reset();
    m_sleep.reset();
    m_channels.reset();
    m_overlay.reset();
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
    // After the server: it reports the lists' states to the bridge until it stops.
    m_lists.reset();
}

QString ZavrekApp::confText() const
{
    const auto conf = readWholeFile(m_folder->filePath(QStringLiteral("zavrek.conf")));
    return conf ? QString::fromUtf8(*conf) : QString();
}

bool ZavrekApp::resolveServers(ServerBases& bases)
{
    const ServerConfig::Result config = ServerConfig::resolve(m_options.cli, m_conf);
    if (!config.errors.isEmpty()) {
        m_error = config.errors.join(QLatin1Char('\n'));
        return false;
    }
    bases = config.bases;
    m_lists = std::make_unique<ListsBridge>(
        m_folder->path(), m_conf, userLocaleName(LocaleEnglishLanguage) == QLatin1String("Turkish"),
        !config.useEmbeddedServer);
    if (!config.useEmbeddedServer)
        return true;

    // No content server named: the program brings its own, on loopback only. It
    // asks for the port of the last run first: the pages keep what they remember
    // (favourite channels, recently played, the volume) per address, and a new
    // port would be a new address with nothing in it.
    m_server = std::make_unique<zavrek::server::EmbeddedServer>();
    const QString portFile = m_folder->filePath(QStringLiteral("server-port"));
    auto serverOptions = zavrek::server::ServerOptions::defaults();
    serverOptions.offerOwnLists = true;
    m_lists->prepare(serverOptions);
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
    m_lists->attach(m_server.get());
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
        asked = ServerConfig::confValue(m_conf, RenderPath::confKey());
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
    m_conf = confText();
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
    wireTelevision();
    wireNewsAndOptions();
    wireLists();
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
    for (const QString& location : std::as_const(m_options.open))
        m_lists->open(location);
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
        if (m_lists && m_lists->window())
            applyThemeLook(m_lists->window(), *m_themes);
    });

    // The skin has no menu bar: the usual keys close the program and go full screen.
    connect(new QShortcut(QKeySequence::Quit, w), &QShortcut::activated, this,
            [this] { m_chrome->closeProgram(); });
    // F11 is one of the player's keys (televisionKey), wherever the focus is; the
    // desktop's own binding besides (Alt+Enter, Ctrl+Shift+F), where it has one.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::FullScreen)) {
        if (key != QKeySequence(Qt::Key_F11))
            connect(new QShortcut(key, w), &QShortcut::activated, this, [this] { goFullScreen(); });
    }
}

void ZavrekApp::goFullScreen()
{
    if (m_window->fullScreenButton()->isVisible())
        m_window->fullScreenButton()->click();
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
    // Streams this computer cannot convert fast enough: the player page asks for
    // the desktop's own player.
    m_externalPlayer = std::make_unique<DesktopExternalPlayer>();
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
            watchPlayerAnswers(view->pane());
            window->setEscapeGuard([this] { return m_channels && m_channels->isEntering(); });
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

void ZavrekApp::wireTelevision()
{
    MainWindow* w = m_window.get();
    BrowserPane* menu = w->pane(PaneId::Menu);

    // Over the picture of whichever window plays it.
    m_overlay = std::make_unique<ChannelOverlay>([this, w]() -> QWidget* {
        if (auto* pane = qobject_cast<WebEnginePane*>(m_media->target()))
            if (QWidget* view = pane->view(); view && view->isVisible())
                return view;
        return w;
    });
    m_channels = std::make_unique<ChannelSwitcher>(menu, *m_overlay, QtPaneTimer::factory());
    m_resume = std::make_unique<ResumeChannel>(m_folder->filePath(QStringLiteral("last-channel")),
                                               ResumeChannel::enabledByConf(m_conf));
    // After the playback controller's own handler: the selection is the new one.
    connect(menu, &BrowserPane::titleChange, this, &ZavrekApp::selectionMayHaveChanged);
    // The last channel plays again once the menu is there, as if clicked.
    connect(menu, &BrowserPane::navigateComplete2, this, [this](const QString& url) {
        if (m_resumed || PaneFallbacks::isOfflinePage(url))
            return;
        m_resumed = true;
        const QString saved = m_resume->saved();
        if (!saved.isEmpty() && ChannelSwitcher::channelId(m_playback->selection()).isEmpty()) {
            m_playback->onMenuTitle(saved);
            selectionMayHaveChanged();
        }
    });

    m_mpris->setChannelSteps([this](int delta) { m_channels->step(delta); },
                             [this] { return m_channels && m_channels->canSwitch(); });
    connect(m_channels.get(), &ChannelSwitcher::availabilityChanged, m_mpris.get(),
            &MprisNowPlaying::channelsChanged);

    m_sleep = std::make_unique<SleepTimer>(QtPaneTimer::factory(),
                                           [] { return QDateTime::currentMSecsSinceEpoch(); });
    connect(m_channels.get(), &ChannelSwitcher::described, this,
            [this](const ChannelInfo& info) { m_sleep->setProgrammeEnd(info.nowEnd); });
    connect(m_sleep.get(), &SleepTimer::expired, this, [this, w] {
        m_media->stop();
        // Said over the picture: the now-playing line names programmes only, and
        // an options save publishes what it holds.
        m_channels->showMessage(SleepTimer::expiredText());
        w->setNowPlayingCaption(QString());
    });

    // The player page draws the stream's figures and picks the tracks.
    m_audioLanguage = ServerConfig::confValue(m_conf, QStringLiteral("audio-language")).trimmed();
    if (m_audioLanguage.isEmpty())
        m_audioLanguage = m_controller->state().isTurkish()
                              ? QStringLiteral("tr")
                              : QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    connect(m_channels.get(), &ChannelSwitcher::infoRequested, this, [this] {
        PageRequest::send(m_media->target(), PageRequest::playerEvent, QJsonObject{{"op", "info"}});
    });
    watchPlayerAnswers(w->pane(PaneId::Player));

    m_mediaKeys->setOtherKeys(
        [this](int key, Qt::KeyboardModifiers modifiers) { return televisionKey(key, modifiers); });

    // The mini player: while it is open the main window steps aside.
    auto miniWindows = [this, w](std::function<void()> closed) -> FullScreenView* {
        startEngine();
        MiniPlayerWindow::Controls controls;
        controls.name = [this] { return m_channels->current().name; };
        controls.playPause = [this] { m_media->playPause(); };
        controls.volume = [this] { return m_media->state().volume; };
        controls.setVolume = [this](double volume) { m_media->setVolume(volume); };
        controls.turkish = m_controller->state().isTurkish();
        auto* window = new MiniPlayerWindow(
            m_profile, m_browser.get(), m_folder->filePath(QStringLiteral("mini-player")),
            std::move(controls), [this, w, closed = std::move(closed)] {
                if (m_media)
                    m_media->setFullScreenPane(nullptr);
                closed();
                if (!m_unloaded) {
                    w->show();
                    w->raise();
                    w->activateWindow();
                }
            });
        m_miniWindow = window;
        m_mediaKeys->addWindow(window);
        m_mediaKeys->watchPane(window->webPane());
        watchPlayerAnswers(window->pane());
        new DoubleClickFilter(
            window, [this] { toggleMiniPlayer(); }, window);
        m_media->setFullScreenPane(window->pane());
        w->hide();
        return window;
    };
    m_mini = std::make_unique<FullScreenController>(
        m_controller->state().bases, m_playback->selectionHolder(), w->pane(PaneId::Player),
        std::move(miniWindows), m_fallbacks.get());
    // Both windows come back to the channel that is selected, loaded or not.
    auto selectedPage = [this] {
        const QString selection = m_playback->selection();
        return ChannelSwitcher::channelId(selection).isEmpty()
                   ? QString()
                   : m_playback->playerAddress(selection);
    };
    m_fullScreen->setPlayerAddress(selectedPage);
    m_mini->setPlayerAddress(selectedPage);
    // One connection to the stream at a time: while a window plays, a channel
    // change goes to that window only (selectionMayHaveChanged).
    m_playback->setPlaysElsewhere([this] {
        return (m_fullScreen && m_fullScreen->isOpen()) || (m_mini && m_mini->isOpen());
    });
    m_playerDoubleClick = std::make_unique<DoubleClickFilter>(w->webPane(PaneId::Player)->view(),
                                                              [this] { toggleMiniPlayer(); });

    m_awake = std::make_unique<DBusScreenAwake>();
    m_awakeKeeper = std::make_unique<AwakeKeeper>(*m_media, *m_awake);
}

void ZavrekApp::watchPlayerAnswers(BrowserPane* pane)
{
    if (!pane)
        return;
    connect(pane, &BrowserPane::mediaReport, this, [this, pane](const QString& text) {
        const auto report = MediaReport::parse(text);
        if (!report || report->kind != MediaReport::Kind::PlayerAnswer)
            return;
        const QString op = report->answer.value(QLatin1String("op")).toString();
        if (op == QLatin1String("ready"))
            PageRequest::send(pane, PageRequest::playerEvent,
                              QJsonObject{{"op", "prefs"}, {"audioLanguage", m_audioLanguage}});
        else if (op == QLatin1String("sleep"))
            stepSleep();
        else if (const auto request = ExternalPlayer::fromReport(*report))
            m_externalPlayer->open(*request);
    });
}

void ZavrekApp::selectionMayHaveChanged()
{
    const QString selection = m_playback->selection();
    if (selection == m_lastSelection)
        return;
    m_lastSelection = selection;
    m_channels->onSelection(selection);
    m_resume->remember(selection);
    if (!ChannelSwitcher::channelId(selection).isEmpty()) {
        m_fullScreen->followSelection(m_playback->playerAddress(selection));
        m_mini->followSelection(m_playback->playerAddress(selection));
    }
}

void ZavrekApp::toggleMiniPlayer()
{
    if (m_miniWindow) {
        m_miniWindow->close();
        return;
    }
    if (m_fullScreen->isOpen() || ChannelSwitcher::channelId(m_playback->selection()).isEmpty())
        return;
    m_mini->enter();
}

void ZavrekApp::stepSleep()
{
    m_channels->showMessage(SleepTimer::text(m_sleep->step()));
}

bool ZavrekApp::televisionKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_channels->handleKey(key, modifiers))
        return true;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Z:
        stepSleep();
        return true;
    case Qt::Key_A:
        PageRequest::send(m_media->target(), PageRequest::playerEvent,
                          QJsonObject{{"op", "audio"}});
        return true;
    case Qt::Key_S:
        PageRequest::send(m_media->target(), PageRequest::playerEvent,
                          QJsonObject{{"op", "subtitles"}});
        return true;
    case Qt::Key_P:
        toggleMiniPlayer();
        return true;
    case Qt::Key_F11:
        // Plain X11 binds nothing to full screen, GNOME Ctrl+F11.
        goFullScreen();
        return true;
    default:
        return false;
    }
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

void ZavrekApp::wireLists()
{
    MainWindow* w = m_window.get();
    ListsBridge::Hooks hooks;
    // A stream opened from outside plays exactly as a click in the menu would.
    hooks.select = [this](const QString& title) {
        if (m_playback && !m_unloaded)
            m_playback->onMenuTitle(title);
    };
    hooks.reloadMenu = [w] {
        if (BrowserPane* menu = w->pane(PaneId::Menu))
            menu->refresh();
    };
    hooks.dressWindow = [this](QWidget* window) { applyThemeLook(window, *m_themes); };
    // zavrek.conf stays the one place of the setting: the box rewrites its line
    // and keeps the rest of the user's file as written. It counts from the next start.
    hooks.resumeEnabled = [this] { return ResumeChannel::enabledByConf(confText()); };
    hooks.setResume = [this](bool on) {
        const QString text = ServerConfig::withConfValue(
            confText(), ResumeChannel::confKey(), on ? QStringLiteral("1") : QStringLiteral("0"));
        return writeFileAtomically(m_folder->filePath(QStringLiteral("zavrek.conf")),
                                   text.toUtf8());
    };
    m_lists->setHooks(std::move(hooks));
    connect(w->listsButton(), &QPushButton::clicked, this,
            [this] { m_lists->openWindow(m_window.get()); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), w);
    connect(shortcut, &QShortcut::activated, this, [this] { m_lists->openWindow(m_window.get()); });

    m_drops = std::make_unique<DropCatcher>(w);
    connect(m_drops.get(), &DropCatcher::dropped, this, [this](const QStringList& locations) {
        for (const QString& location : locations)
            m_lists->open(location);
    });

    // The first program of the session takes what later starts hand over.
    m_instance = std::make_unique<SingleInstance>();
    if (m_instance->claim()) {
        connect(m_instance.get(), &SingleInstance::openRequested, this,
                [this, w](const QString& location) {
                    if (w->isMinimized())
                        w->showNormal();
                    w->raise();
                    w->activateWindow();
                    m_lists->open(location);
                });
    }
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
    // The screen may blank again once the program is going.
    m_awakeKeeper.reset();
}
