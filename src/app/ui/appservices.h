#pragma once

#include "base/programfolder.h"
#include "panes/renderpath.h"
#include "playback/ui/miniplayerwindow.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace zavrek::server {
class EmbeddedServer;
}
class AnnouncementPoller;
class AwakeKeeper;
class ChannelOverlay;
class ChannelSwitcher;
class ChromeController;
class DBusScreenAwake;
class DesktopBrowser;
class DesktopExternalPlayer;
class DoubleClickFilter;
class DropCatcher;
class KeyActions;
class FullScreenController;
class LabelAnnouncementIcon;
class LazyPopupHost;
class ListsBridge;
class MainController;
class MainWindow;
class MediaController;
class MessengerIntegration;
class MprisNowPlaying;
class OptionsDialogLauncher;
class PaneFallbacks;
class PlaybackController;
class QWebEngineProfile;
class QtMessageBoxes;
class ResumeChannel;
class SelectionFollower;
class SingleInstance;
class SkinKeyboard;
class SleepTimer;
class ThemeController;
class TickerController;
class WindowKeys;

// Everything the program is made of, declared in the order it is made: the
// language takes it apart in the reverse order, so whatever refers to another
// part goes before it. The controllers go before the window they drive, the
// windows before the web profile (a child of the program object, gone after
// this), the server before the lists bridge it reports the lists' states to.
struct AppServices
{
    AppServices();
    ~AppServices();
    Q_DISABLE_COPY_MOVE(AppServices)

    // The program object: the context of every connection, the owner of the web
    // profile (a child, gone after everything here).
    QObject* app = nullptr;
    // The shared web profile, once the engine runs.
    QWebEngineProfile* profile = nullptr;
    // zavrek.conf as it was at start: what start() sets up from it.
    QString conf;
    // The main window is gone: nothing is brought back or closed again.
    bool unloaded = false;
    // The player pages' preferred audio language.
    QString audioLanguage;

    std::unique_ptr<ProgramFolder> folder;
    // After the server: it reports the lists' states to the bridge until it stops.
    std::unique_ptr<ListsBridge> lists;
    std::unique_ptr<zavrek::server::EmbeddedServer> server;
    std::unique_ptr<DesktopBrowser> browser;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<QtMessageBoxes> boxes;
    std::unique_ptr<MprisNowPlaying> mpris;
    std::unique_ptr<MessengerIntegration> messenger;
    std::unique_ptr<ThemeController> themes;
    std::unique_ptr<ChromeController> chrome;
    std::unique_ptr<SkinKeyboard> keyboard;
    std::unique_ptr<PaneFallbacks> fallbacks;
    std::unique_ptr<PlaybackController> playback;
    std::unique_ptr<MediaController> media;
    std::unique_ptr<DesktopExternalPlayer> externalPlayer;
    std::unique_ptr<TickerController> ticker;
    std::unique_ptr<FullScreenController> fullScreen;
    // The mini player: the same logic as full screen, in a small window on top.
    std::unique_ptr<FullScreenController> mini;
    std::unique_ptr<DoubleClickFilter> playerDoubleClick;
    std::unique_ptr<DBusScreenAwake> awake;
    // Let go of as soon as the main window closes (ZavrekApp::unload).
    std::unique_ptr<AwakeKeeper> awakeKeeper;
    std::unique_ptr<ChannelOverlay> overlay;
    std::unique_ptr<ChannelSwitcher> channels;
    std::unique_ptr<ResumeChannel> resume;
    std::unique_ptr<SelectionFollower> selection;
    std::unique_ptr<SleepTimer> sleep;
    std::unique_ptr<KeyActions> keyActions;
    std::unique_ptr<WindowKeys> keys;
    std::unique_ptr<LabelAnnouncementIcon> newsIcon;
    std::unique_ptr<LazyPopupHost> popupHost;
    std::unique_ptr<AnnouncementPoller> news;
    std::unique_ptr<OptionsDialogLauncher> optionsDialog;
    std::unique_ptr<DropCatcher> drops;
    std::unique_ptr<SingleInstance> instance;

    // A window of its own, made last, while it is open; it closes first.
    struct OwnedWindow
    {
        QPointer<MiniPlayerWindow> window;
        OwnedWindow() = default;
        ~OwnedWindow() { delete window.data(); }
        Q_DISABLE_COPY_MOVE(OwnedWindow)
    };
    OwnedWindow miniWindow;

    // The text of zavrek.conf (empty when there is none), read from the file now.
    QString confText() const;
};
