#pragma once

#include "content/announcements.h"
#include "content/guidestore.h"
#include "content/menucache.h"
#include "content/playliststore.h"
#include "convert/conversionregistry.h"
#include "relay/relay.h"
#include "routes/accessgate.h"
#include "routes/settings.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

namespace zavrek::server::routes {

// What every family of routes shares: the settings, the channel list with its
// menus and guide, the relay's key, who may ask, and the log.
class Context final
{
public:
    Context(Settings settings, std::function<void(const QString&)> log);
    Q_DISABLE_COPY_MOVE(Context)

    const Settings settings;
    const std::function<void(const QString&)> log;
    // Before the playlist: the playlist's reading thread builds into it until it ends.
    MenuCache menuCache;
    GuideStore guide;
    PlaylistStore playlist;
    const Relay relay;
    AccessGate gate{settings.accessKey};
    convert::ConversionRegistry conversions{settings.maxConversions};
    // Set when the server stops: endless answers end.
    std::atomic<bool> stopping{false};

    // The announcements as the file holds them now; its problems are logged once.
    QList<Announcements::Item> announcementItems();
    // An address of this very server for the server's own reads of `channelId`
    // (`path` and query, as sent): with a session token when the server answers its
    // program alone.
    QString ownAddress(const http::Request& req, const QString& path, const QString& channelId);
    // The playlist, guide and announcement files: never served, wherever they are.
    bool isPrivateFile(const QString& canonical) const;

private:
    QMutex m_announcementLogMutex;
    QString m_lastAnnouncementProblem;
};

} // namespace zavrek::server::routes
