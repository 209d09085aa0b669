#pragma once

#include "content/backgroundreader.h"
#include "content/channel.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace zavrek::server {

// A thread-safe view of the playlist file, read again when it changes on disk.
// Page requests never wait for a parse: the request that notices a change starts
// one on a thread of its own and goes on, like every other request, with the list
// as it was; the new list replaces it in one step once it is ready. A file that
// cannot be used (gone, unreadable, too large, or without a single channel where
// it had some) leaves the last good list in place.
class PlaylistStore
{
public:
    using Log = std::function<void(const QString&)>;

    // What the pages are made from. `generation` changes whenever the list does,
    // so anything built from a list can tell whether it is still current.
    struct Snapshot
    {
        ChannelList channels;
        quint64 generation = 0;
        // url-tvg / x-tvg-url of the list's header, as written.
        QString guideAddress;
        // For the user's lists, one per enabled list in the menu's order.
        QList<ListNote> notes;
    };

    PlaylistStore(QString path, Log log);
    ~PlaylistStore();
    PlaylistStore(const PlaylistStore&) = delete;
    PlaylistStore& operator=(const PlaylistStore&) = delete;

    // Runs on the reading thread with a freshly read list, before it is shown:
    // whatever is built from the list can be built here, off the request path.
    void setPrepare(std::function<void(const Snapshot&)> prepare);

    // The current list; starts a background read when the file changed.
    Snapshot snapshot();
    ChannelList channels() { return snapshot().channels; }

    // Reads the file on the calling thread (at start, so the first page has it).
    void loadNow();
    // Lists read elsewhere (the user's lists) replace the file's: prepared on the
    // calling thread and shown in one step, as a read file is. From then on the
    // file is not looked at, until useFile() brings it back.
    void install(ChannelList channels, QList<ListNote> notes);
    // The same channels with what is new about their lists (a failed try, a
    // 304): a new generation, so menus built with the old notes are built again.
    void setNotes(QList<ListNote> notes);
    void useFile();
    // Waits until no background read runs; false on time-out. For tests and tools.
    bool waitIdle(int timeoutMs);

    const QString& path() const { return m_path; }

private:
    // Reads and installs the file; `stamp`/`size` are what the file looked like
    // before the read started.
    void read(const QDateTime& stamp, qint64 size);

    const QString m_path;
    Log m_log;
    std::function<void(const Snapshot&)> m_prepare;

    QMutex m_mutex;
    bool m_loaded = false;
    bool m_external = false;
    quint64 m_generation = 0;
    QDateTime m_stamp;
    qint64 m_size = -1;
    Snapshot m_current;
    // Last: it ends the read under way first, while what the read uses is there.
    BackgroundReader m_reader;
};

} // namespace zavrek::server
