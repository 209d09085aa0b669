#pragma once

#include "app/ui/appservices.h"
#include "base/serverbases.h"
#include "panes/renderpath.h"
#include "playback/ui/miniplayerwindow.h"

#include <QObject>
#include <QString>
#include <QStringList>

class AnnouncementPoller;
class ChannelSwitcher;
class LazyPopupHost;
class ListsBridge;
class MainController;
class MainWindow;
class MediaController;
class OptionsDialogLauncher;
class PlaybackController;
class SkinKeyboard;
class SleepTimer;
namespace zavrek::server {
class EmbeddedServer;
}

// Puts the program together: the services it is made of (AppServices, in the
// order they are made and go) and, in a file each, the wiring of its features.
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

    MainWindow* mainWindow() const { return m_s.window.get(); }
    MainController* controller() const { return m_s.controller.get(); }
    // The built-in content server, when the program runs on it.
    zavrek::server::EmbeddedServer* embeddedServer() const { return m_s.server.get(); }
    PlaybackController* playback() const { return m_s.playback.get(); }
    AnnouncementPoller* announcements() const { return m_s.news.get(); }
    OptionsDialogLauncher* optionsDialog() const { return m_s.optionsDialog.get(); }
    // The media element that plays, as the desktop's media controls and the keys
    // drive it.
    MediaController* media() const { return m_s.media.get(); }
    // The user's lists, the list window and what is opened from outside.
    ListsBridge* lists() const { return m_s.lists.get(); }
    // Channel switching by keys, numbers and the desktop's Next and Previous.
    ChannelSwitcher* channels() const { return m_s.channels.get(); }
    SleepTimer* sleepTimer() const { return m_s.sleep.get(); }
    // The mini player's window while it is open.
    MiniPlayerWindow* miniPlayer() const { return m_s.miniWindow.window; }
    SkinKeyboard* keyboard() const { return m_s.keyboard.get(); }
    LazyPopupHost* popupHost() const { return m_s.popupHost.get(); }

private:
    // The main window is going: every other window goes with it and the desktop's
    // now-playing line is cleared.
    void unload();

    Options m_options;
    QString m_error;
    RenderPath::Choice m_renderPath;
    AppServices m_s;
};
