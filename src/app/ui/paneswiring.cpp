#include "app/ui/paneswiring.h"

#include "app/maincontroller.h"
#include "app/themecontroller.h"
#include "app/themetable.h"
#include "app/ui/appservices.h"
#include "app/ui/mainwindow.h"
#include "app/ui/playerwindowswiring.h"
#include "desktop/desktopbrowser.h"
#include "desktop/desktopexternalplayer.h"
#include "options/messengerintegration.h"
#include "panes/panefallbacks.h"
#include "panes/qtpanetimer.h"
#include "panes/tickercontroller.h"
#include "playback/channelswitcher.h"
#include "playback/mediacontroller.h"
#include "playback/playbackcontroller.h"
#include "playback/playerrequests.h"
#include "service/embeddedserver.h"

void wirePanes(AppServices& s)
{
    MainWindow* w = s.window.get();
    ProgramState& state = s.controller->state();
    auto paneOf = [w](PaneId id) { return w->pane(id); };

    s.fallbacks = std::make_unique<PaneFallbacks>(QtPaneTimer::factory());
    // The offline page speaks the program's language and wears the current theme.
    s.fallbacks->setOfflineAddress([&s] {
        const ProgramState& now = s.controller->state();
        const std::optional<ThemeRow> row = ThemeTable::row(s.themes->position());
        return PaneFallbacks::offlineAddress(now.isTurkish(), row ? row->lightColour : QString(),
                                             row ? row->darkColour : QString());
    });
    s.fallbacks->watchMainPanes(paneOf, state.bases);

    PlaybackController::Panes panes;
    panes.banner = w->pane(PaneId::Banner);
    panes.menu = w->pane(PaneId::Menu);
    panes.centre = w->pane(PaneId::Centre);
    panes.news = w->pane(PaneId::News);
    panes.player = w->pane(PaneId::Player);
    panes.ticker = w->pane(PaneId::Ticker);
    MessengerIntegration* messenger = s.messenger.get();
    s.playback = std::make_unique<PlaybackController>(
        state, panes, *w, *s.browser,
        [messenger](const NowPlaying& line) { messenger->publishNowPlaying(line); },
        s.fallbacks.get());

    // The media controls follow the full-screen window's pane while it is open.
    s.media = std::make_unique<MediaController>(w->pane(PaneId::Player));
    // Streams this computer cannot convert fast enough: the player page asks for
    // the desktop's own player.
    s.externalPlayer = std::make_unique<DesktopExternalPlayer>();
    s.playerRequests = std::make_unique<PlayerRequests>(
        *s.externalPlayer,
        PlayerRequests::Hooks{
            [&s] { return ChannelSwitcher::channelId(s.playback->selection()); },
            // An address of the program's own server that holds no password, admits
            // that channel's stream alone and expires within seconds; without the
            // server, nothing: the provider's address is never handed over instead.
            [&s](const QString& id) {
                return s.server && s.server->isRunning() ? s.server->oneUseAddress(id) : QString();
            },
            [&s] { stepSleep(s); }});

    s.ticker = std::make_unique<TickerController>(w->pane(PaneId::Ticker), *w, *s.browser,
                                                  QtPaneTimer::factory());
    QObject::connect(w, &MainWindow::tickerLabelClicked, s.ticker.get(),
                     &TickerController::onLabelClick);
    QObject::connect(w, &MainWindow::tickerLabelHovered, s.ticker.get(),
                     &TickerController::onLabelMouseMove);
}
