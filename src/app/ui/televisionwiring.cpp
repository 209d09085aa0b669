/*
 * Builds the services that make watching feel like television and links them: the channel overlay,
 * the channel switcher driven by the menu pane, the resumed last channel, the selection follower,
 * the media-controls channel steps, the sleep timer and the preferred audio language. The lambdas
 * capture AppServices by reference and live as long as s.app. s.mpris, s.conf, s.folder, s.server
 * and s.controller are used at once, so they must be set before the call. s.media, s.playback,
 * s.fullScreen and s.mini must be set before the hooks first run.
 */
#include "app/ui/televisionwiring.h"

#include "app/maincontroller.h"
#include "app/ui/appservices.h"
#include "app/ui/mainwindow.h"
#include "app/ui/playerwindowswiring.h"
#include "app/ui/windowwiring.h"
#include "desktop/mprisnowplaying.h"
#include "panes/pagerequest.h"
#include "panes/qtpanetimer.h"
#include "panes/ui/webenginepane.h"
#include "playback/audiolanguage.h"
#include "playback/channelswitcher.h"
#include "playback/fullscreencontroller.h"
#include "playback/mediacontroller.h"
#include "playback/playbackcontroller.h"
#include "playback/playerwindows.h"
#include "playback/resumechannel.h"
#include "playback/selectionfollower.h"
#include "playback/sleeptimer.h"
#include "playback/ui/channeloverlay.h"
#include "service/embeddedserver.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

void wireTelevision(AppServices& s)
{
    MainWindow* w = s.window.get();
    BrowserPane* menu = w->pane(PaneId::Menu);

    // Over the picture of whichever window plays it.
    s.overlay = std::make_unique<ChannelOverlay>([&s, w]() -> QWidget* {
        // The host is picked each time it is asked for: the view of the pane the media plays in,
        // while that view is visible, otherwise the main window.
        if (auto* pane = qobject_cast<WebEnginePane*>(s.media->target()))
            if (QWidget* view = pane->view(); view && view->isVisible())
                return view;
        return w;
    });
    // Logos of the program's own server are fetched with its key.
    if (s.server)
        s.overlay->setOriginHeader(QUrl(s.server->baseUrl()),
                                   zavrek::server::EmbeddedServer::keyHeader,
                                   s.server->accessKey());
    // Made after the overlay, which it uses.
    s.channels = std::make_unique<ChannelSwitcher>(menu, *s.overlay, QtPaneTimer::factory());
    s.resume = std::make_unique<ResumeChannel>(s.folder->filePath(QStringLiteral("last-channel")),
                                               ResumeChannel::enabledByConf(s.conf));
    // The follower reads and sets the selection through playback. On a change it moves the
    // switcher and lets the player windows follow.
    SelectionFollower::Hooks follow;
    follow.selection = [&s] { return s.playback->selection(); };
    follow.select = [&s](const QString& title) { s.playback->onMenuTitle(title); };
    follow.changed = [&s](const QString& selection) {
        s.channels->onSelection(selection);
        PlayerWindows::follow(*s.playback, *s.fullScreen, *s.mini, selection);
    };
    s.selection = std::make_unique<SelectionFollower>(*s.resume, std::move(follow));
    // After the playback controller's own handler: the selection is the new one.
    QObject::connect(menu, &BrowserPane::titleChange, s.app,
                     [&s] { s.selection->selectionMayHaveChanged(); });
    // The last channel plays again once the menu is there, as if clicked.
    QObject::connect(menu, &BrowserPane::navigateComplete2, s.app,
                     [&s](const QString& url) { s.selection->menuLoaded(url); });

    // Stepping does nothing, and canSwitch answers false, while no switcher exists.
    s.mpris->setChannelSteps(
        [&s](int delta) {
            if (s.channels)
                s.channels->step(delta);
        },
        [&s] { return s.channels && s.channels->canSwitch(); });
    QObject::connect(s.channels.get(), &ChannelSwitcher::availabilityChanged, s.mpris.get(),
                     &MprisNowPlaying::channelsChanged);

    s.sleep = std::make_unique<SleepTimer>(QtPaneTimer::factory(),
                                           [] { return QDateTime::currentMSecsSinceEpoch(); });
    // Each channel description sets the end of the current programme, as the sleep timer's new
    // mark.
    QObject::connect(s.channels.get(), &ChannelSwitcher::described, s.app,
                     [&s](const ChannelInfo& info) { s.sleep->setProgrammeEnd(info.nowEnd); });
    // On expiry the media stops, the message goes over the picture and the now-playing caption is
    // emptied.
    QObject::connect(s.sleep.get(), &SleepTimer::expired, s.app, [&s, w] {
        s.media->stop();
        // Said over the picture: the now-playing line names programmes only, and
        // an options save publishes what it holds.
        s.channels->showMessage(SleepTimer::expiredText());
        w->setNowPlayingCaption(QString());
    });

    // The player page draws the stream's figures and picks the tracks.
    s.audioLanguage = AudioLanguage::preferred(s.conf, s.controller->state().isTurkish(),
                                               QLocale::system().name());
    // The info request goes to whichever pane the media plays in now.
    QObject::connect(s.channels.get(), &ChannelSwitcher::infoRequested, s.app, [&s] {
        PageRequest::send(s.media->target(), PageRequest::playerEvent, QJsonObject{{"op", "info"}});
    });
    watchPlayerAnswers(s, w->pane(PaneId::Player));
}
