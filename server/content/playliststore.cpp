#include "content/playliststore.h"

#include "content/playlist.h"

#include <QFileInfo>

namespace zavrek::server {

PlaylistStore::PlaylistStore(QString path, Log log) : m_path(std::move(path)), m_log(std::move(log))
{
}

PlaylistStore::~PlaylistStore() = default;

void PlaylistStore::setPrepare(std::function<void(const Snapshot&)> prepare)
{
    QMutexLocker lock(&m_mutex);
    m_prepare = std::move(prepare);
}

PlaylistStore::Snapshot PlaylistStore::snapshot()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_external)
            return m_current;
    }
    if (m_path.isEmpty())
        return {};
    // A stat per request: a few microseconds, and an edit shows at the next click.
    const QFileInfo info(m_path);
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    QMutexLocker lock(&m_mutex);
    if (!(m_loaded && stamp == m_stamp && size == m_size))
        m_reader.start([this, stamp, size] { read(stamp, size); });
    return m_current;
}

void PlaylistStore::loadNow()
{
    if (m_path.isEmpty())
        return;
    m_reader.runHere([this] {
        const QFileInfo info(m_path);
        read(info.exists() ? info.lastModified() : QDateTime(), info.exists() ? info.size() : -1);
    });
}

void PlaylistStore::install(ChannelList channels, QList<ListNote> notes)
{
    Snapshot fresh;
    std::function<void(const Snapshot&)> prepare;
    {
        QMutexLocker lock(&m_mutex);
        m_external = true;
        fresh.channels = std::move(channels);
        fresh.notes = std::move(notes);
        fresh.generation = ++m_generation;
        prepare = m_prepare;
    }
    if (prepare)
        prepare(fresh);
    Snapshot old;
    QMutexLocker lock(&m_mutex);
    if (!m_external)
        return;
    old = std::exchange(m_current, std::move(fresh));
    lock.unlock(); // the old lists are freed without holding requests up
}

void PlaylistStore::setNotes(QList<ListNote> notes)
{
    ChannelList channels;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_external)
            return;
        // Shared, not copied: the channels stay as they are.
        channels = m_current.channels;
    }
    install(std::move(channels), std::move(notes));
}

void PlaylistStore::useFile()
{
    QMutexLocker lock(&m_mutex);
    if (!m_external)
        return;
    m_external = false;
    // The next request finds the file unread and reads it; until then the lists stay.
    m_loaded = false;
}

bool PlaylistStore::waitIdle(int timeoutMs)
{
    return m_reader.waitIdle(timeoutMs);
}

void PlaylistStore::read(const QDateTime& stamp, qint64 size)
{
    const auto result = Playlist::load(m_path);
    Snapshot fresh;
    std::function<void(const Snapshot&)> prepare;
    bool install = false;
    // Logged after the lock is let go: a messy list can have many problems, and a
    // log that writes slowly must not hold requests up.
    QStringList messages;
    for (const auto& p : result.problems)
        messages << QStringLiteral("playlist %1: %2").arg(m_path, p);
    {
        QMutexLocker lock(&m_mutex);
        const bool emptied = result.channels.isEmpty() && !m_current.channels.isEmpty();
        if (m_external) {
            // The user's lists came while the file was read: they stay.
        } else if (!result.usable || emptied) {
            if (!m_current.channels.isEmpty())
                messages << QStringLiteral(
                                "playlist %1: %2; keeping the last good list (%3 channels)")
                                .arg(m_path, result.usable ? QStringLiteral("no channel in it")
                                                           : QStringLiteral("not usable"))
                                .arg(m_current.channels.size());
        } else {
            install = true;
            fresh.channels = result.channels;
            fresh.generation = ++m_generation;
            fresh.guideAddress = result.guideAddress;
            prepare = m_prepare;
        }
    }
    for (const QString& m : messages)
        m_log(m);
    // Whatever depends on the list is made ready before anyone sees the list.
    if (install && prepare)
        prepare(fresh);
    // The old list is freed after the lock is let go: thousands of channels take
    // a while to free, and requests would wait for that.
    Snapshot old;
    {
        QMutexLocker lock(&m_mutex);
        install = install && !m_external;
        if (install)
            old = std::exchange(m_current, fresh);
        m_loaded = true;
        m_stamp = stamp;
        m_size = size;
    }
    // Outside the lock too: a log that writes slowly must not hold requests up.
    if (install)
        m_log(QStringLiteral("playlist %1: %2 channels").arg(m_path).arg(fresh.channels.size()));
}

} // namespace zavrek::server
