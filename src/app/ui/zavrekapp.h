#pragma once

#include "base/programfolder.h"
#include "base/serverbases.h"
#include "panes/renderpath.h"
#include "playback/ui/miniplayerwindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace zavrek::server {
class EmbeddedServer;
}
class AnnouncementPoller;
class DropCatcher;
class ListsBridge;
class SingleInstance;
class AwakeKeeper;
class ChannelOverlay;
class ChannelSwitcher;
class DoubleClickFilter;
class DBusScreenAwake;
class ResumeChannel;
class SleepTimer;
class ChromeController;
class LabelAnnouncementIcon;
class LazyPopupHost;
class OptionsDialogLauncher;
class FullScreenController;
class PaneFallbacks;
class PlaybackController;
class TickerController;
class DesktopBrowser;
class DesktopExternalPlayer;
class PlayerRequests;
class MainController;
class MainWindow;
class MediaController;
class MediaKeyFilter;
class MessengerIntegration;
class MprisNowPlaying;
class QtMessageBoxes;
class QWebEngineProfile;
class SkinKeyboard;
class ThemeController;

// Puts the program together: program folder, configuration, the shared web
// profile, the main window and the controllers that drive it.
class ZavrekApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZavrekApp)

public:
    struct Options
    {
        QString home;
        ServerBases cli;
        // --render: "software", "gpu", "auto" or empty (zavrek.conf decides).
        QString render;
        // Files and addresses to open once the window is up.
        QStringList open;
    };

    explicit ZavrekApp(Options options, QObject* parent = nullptr);
    ~ZavrekApp() override;

    // Prepares everything and shows the main window. On failure returns false and
    // leaves a message for the user in errorText().
    bool start();
    QString errorText() const { return m_error; }
    // The rendering path start() chose, with the reason the log gave.
    RenderPath::Choice renderPath() const { return m_renderPath; }

    MainWindow* mainWindow() const { return m_window.get(); }
    MainController* controller() const { return m_controller.get(); }
    // The built-in content server, when the program runs on it.
    zavrek::server::EmbeddedServer* embeddedServer() const { return m_server.get(); }
    PlaybackController* playback() const { return m_playback.get(); }
    AnnouncementPoller* announcements() const { return m_news.get(); }
    OptionsDialogLauncher* optionsDialog() const { return m_optionsDialog.get(); }
    // The media element that plays, as the desktop's media controls and the keys
    // drive it.
    MediaController* media() const { return m_media.get(); }
    // The user's lists, the list window and what is opened from outside.
    ListsBridge* lists() const { return m_lists.get(); }
    // Channel switching by keys, numbers and the desktop's Next and Previous.
    ChannelSwitcher* channels() const { return m_channels.get(); }
    SleepTimer* sleepTimer() const { return m_sleep.get(); }
    // The mini player's window while it is open.
    MiniPlayerWindow* miniPlayer() const { return m_miniWindow; }
    SkinKeyboard* keyboard() const { return m_keyboard.get(); }
    LazyPopupHost* popupHost() const { return m_popupHost.get(); }

private:
    bool resolveServers(ServerBases& bases);
    // Picks how panes are drawn, before the first web profile or view exists.
    bool chooseRenderPath();
    // Starts the web engine and gives the panes their pages (once). The skinned
    // window is painted first: the engine's start takes a few hundred
    // milliseconds, which the user then spends looking at the program.
    void startEngine();
    void wireWindow();
    // The page protocol: fallbacks, menu titles and playback, full screen, ticker.
    void wirePanes();
    // The media controls: the desktop's (MPRIS) and the window keys.
    void wireMediaControls();
    // Watching like a TV: channel keys and numbers, the banner, the last channel
    // at start, the sleep timer, tracks, and the screen kept on while a picture plays.
    void wireTelevision();
    // A menu title came, or the program selected the last channel itself.
    void selectionMayHaveChanged();
    // P and a double click: from the main window to the mini player and back.
    void toggleMiniPlayer();
    void goFullScreen();
    // The answers of the player page in `pane` (the small player's or a window's):
    // its track preferences, the sleep button and the outside player.
    void watchPlayerAnswers(BrowserPane* pane);
    // Z and the player page's sleep button: the sleep timer's next step, shown.
    void stepSleep();
    // The key of the window's keys that are not the media controls' own.
    bool televisionKey(int key, Qt::KeyboardModifiers modifiers);
    // The text of zavrek.conf (empty when there is none), read from the file now.
    QString confText() const;
    // Announcements with their icon and popups, and the options dialog.
    void wireNewsAndOptions();
    // The list window, drops on the window and addresses handed over the session bus.
    void wireLists();
    // The main window is going: every other window goes with it and the desktop's
    // now-playing line is cleared.
    void unload();

    Options m_options;
    QString m_error;
    RenderPath::Choice m_renderPath;
    // zavrek.conf as it was at start: what start() sets up from it.
    QString m_conf;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ListsBridge> m_lists;
    std::unique_ptr<zavrek::server::EmbeddedServer> m_server;
    std::unique_ptr<DesktopBrowser> m_browser;
    QWebEngineProfile* m_profile = nullptr;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainController> m_controller;
    std::unique_ptr<QtMessageBoxes> m_boxes;
    std::unique_ptr<MprisNowPlaying> m_mpris;
    std::unique_ptr<MessengerIntegration> m_messenger;
    std::unique_ptr<ThemeController> m_themes;
    std::unique_ptr<ChromeController> m_chrome;
    std::unique_ptr<PaneFallbacks> m_fallbacks;
    std::unique_ptr<PlaybackController> m_playback;
    std::unique_ptr<FullScreenController> m_fullScreen;
    // The mini player: the same logic as full screen, in a small window on top.
    std::unique_ptr<FullScreenController> m_mini;
    QPointer<MiniPlayerWindow> m_miniWindow;
    std::unique_ptr<DoubleClickFilter> m_playerDoubleClick;
    std::unique_ptr<TickerController> m_ticker;
    std::unique_ptr<MediaController> m_media;
    std::unique_ptr<DesktopExternalPlayer> m_externalPlayer;
    std::unique_ptr<PlayerRequests> m_playerRequests;
    std::unique_ptr<MediaKeyFilter> m_mediaKeys;
    std::unique_ptr<ChannelOverlay> m_overlay;
    std::unique_ptr<ChannelSwitcher> m_channels;
    std::unique_ptr<ResumeChannel> m_resume;
    std::unique_ptr<SleepTimer> m_sleep;
    std::unique_ptr<DBusScreenAwake> m_awake;
    std::unique_ptr<AwakeKeeper> m_awakeKeeper;
    QString m_audioLanguage;
    QString m_lastSelection;
    bool m_resumed = false;
    std::unique_ptr<LabelAnnouncementIcon> m_newsIcon;
    std::unique_ptr<LazyPopupHost> m_popupHost;
    std::unique_ptr<AnnouncementPoller> m_news;
    std::unique_ptr<OptionsDialogLauncher> m_optionsDialog;
    std::unique_ptr<DropCatcher> m_drops;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<SkinKeyboard> m_keyboard;
    bool m_unloaded = false;
};
