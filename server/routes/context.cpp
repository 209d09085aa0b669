/*
 * Builds the state every route shares and answers three questions from it: the announcements as
 * they stand, an address of this server for its own reads, and whether a canonical path is one of
 * the configured files. The constructor hooks the playlist store so each new list fills the menu
 * cache and refreshes the guide with that list's guide address.
 */
#include "routes/context.h"

#include <QFileInfo>

namespace zavrek::server::routes {

Context::Context(Settings s, std::function<void(const QString&)> logTo)
    : settings(std::move(s)), log(std::move(logTo)), guide(settings.guideFile, log),
      playlist(settings.playlistFile, log), relay(settings.relayKey)
{
    // A new list: its menus are built and its guide is looked at before anyone asks.
    playlist.setPrepare([this](const PlaylistStore::Snapshot& list) {
        menuCache.prepare(list);
        guide.refresh(playlist.path(), list.guideAddress);
    });
}

QList<Announcements::Item> Context::announcementItems()
{
    if (settings.announcementsFile.isEmpty())
        return {};
    const auto result = Announcements::load(settings.announcementsFile);
    // The file is read at every poll; say what is wrong with it once, not every time.
    const QString problems = result.problems.join(QLatin1String("; "));
    QMutexLocker lock(&m_announcementLogMutex);
    // Compared with the last text logged: a file that stays broken logs once, a fixed file clears
    // the memory quietly, and a new problem logs again; the mutex orders concurrent polls.
    if (problems != m_lastAnnouncementProblem) {
        m_lastAnnouncementProblem = problems;
        if (!problems.isEmpty())
            log(QStringLiteral("announcements %1: %2").arg(settings.announcementsFile, problems));
    }
    return result.items;
}

QString Context::ownAddress(const http::Request& req, const QString& path, const QString& channelId)
{
    QString address = QStringLiteral("http://") + QString::fromLatin1(req.header("Host")) + path;
    // With the gate locked, a session pass for the channel is appended, joined by '&' when the
    // path already has a query and by '?' otherwise.
    if (gate.isLocked())
        address += (path.contains(u'?') ? u'&' : u'?') + QLatin1String(AccessGate::passField) +
                   u'=' + QString::fromLatin1(gate.issueSession(channelId));
    return address;
}

bool Context::isPrivateFile(const QString& canonical) const
{
    if (canonical.isEmpty())
        return false;
    for (const QString* file :
         {&settings.playlistFile, &settings.guideFile, &settings.announcementsFile}) {
        // An empty setting is skipped, so it never matches.
        if (!file->isEmpty() && QFileInfo(*file).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}

} // namespace zavrek::server::routes
