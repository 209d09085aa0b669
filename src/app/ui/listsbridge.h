#pragma once

#include "lists/listscontroller.h"
#include "lists/opentarget.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace zavrek {
struct ListSource;
struct ListStatus;
} // namespace zavrek
namespace zavrek::server {
class EmbeddedServer;
struct ServerOptions;
} // namespace zavrek::server
class ListWindow;
class LocationProbe;
class SecretKeeper;
class QWidget;

// The user's lists between the program and its embedded server: which lists the
// server serves, what it says of them (brought to the GUI thread for the list
// window), and what the user opens from outside (command line, "Open with", a drop):
// a channel list joins the lists, a single stream joins the opened addresses and
// plays at once as if picked in the menu.
class ListsBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListsBridge)

public:
    struct Hooks
    {
        // The program's selection handling, given a menu title.
        std::function<void(const QString& title)> select;
        // The menu page reads the lists again.
        std::function<void()> reloadMenu;
        // Gives the new list window the colour theme's look (applyThemeLook).
        std::function<void(QWidget* window)> dressWindow;
        // The window's "play the last channel at start" box (zavrek.conf's setting).
        std::function<bool()> resumeEnabled;
        std::function<bool(bool)> setResume;
    };

    // Reads the kept lists, their secrets and the list lines of `confText`.
    ListsBridge(const QString& programFolder, const QString& confText, bool turkish,
                bool contentServerConfigured, QObject* parent = nullptr);
    ~ListsBridge() override;

    // Before the embedded server starts: its lists, their copies' folder, the
    // refresh interval and where it reports.
    void prepare(zavrek::server::ServerOptions& options);
    // Once the server runs (null: a content server of the user's own serves).
    void attach(zavrek::server::EmbeddedServer* server);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    void openWindow(QWidget* parent);
    // A file or address from outside the program.
    void open(const QString& location);

    ListsController& controller() { return *m_controller; }
    ListWindow* window() const;

    static zavrek::ListSource toSource(const UserList& list);
    // Every line about lists goes through here, masked.
    static void log(const QString& line);

private:
    void apply(const QList<UserList>& lists);
    void statusChanged(const zavrek::ListStatus& status);
    void opened(const QString& location, OpenTarget::Kind kind);
    void playOpened();

    bool m_turkish;
    bool m_contentServerConfigured;
    std::unique_ptr<SecretKeeper> m_secrets;
    std::unique_ptr<ListsController> m_controller;
    std::unique_ptr<LocationProbe> m_probe;
    zavrek::server::EmbeddedServer* m_server = nullptr;
    QPointer<ListWindow> m_window;
    Hooks m_hooks;
    // A single stream waiting for the server to read the opened addresses again.
    QString m_pendingPlay;
    QDateTime m_pendingSince;
    // Lists added from outside, shown in the menu once the server has read them.
    QStringList m_pendingShow;
    // Lists the server had a copy of at some point of this run.
    QSet<QString> m_withCopy;
};
