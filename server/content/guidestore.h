#pragma once

#include "content/backgroundreader.h"
#include "content/channel.h"
#include "content/guide.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zavrek::server {

// The programme guide the pages show now/next from: the `--guide` file, else the
// file the playlist's header names (url-tvg / x-tvg-url, a path relative to the
// playlist's folder, or an address the web guide hook has a copy of), or, for the
// user's lists, the files setFiles() names, read together as one guide. Read on a
// thread of its own when one changes, and again now and then so the kept time
// window moves along; a guide that cannot be used leaves the last good one (or
// none) in place, and the pages work without it.
class GuideStore
{
public:
    using Log = std::function<void(const QString&)>;
    using Programmes = QHash<QString, QList<Programme>>;

    // The local copy of a guide on the web, empty while there is none yet. Asked
    // on the request path: it must answer at once.
    using WebGuides = std::function<QString(const QString& address)>;

    GuideStore(QString fixedPath, Log log);
    ~GuideStore();
    GuideStore(const GuideStore&) = delete;
    GuideStore& operator=(const GuideStore&) = delete;

    // Brings the guide up to date with the playlist's header and the file on
    // disk; starts a read when needed and never waits for it.
    void refresh(const QString& playlistPath, const QString& headerAddress);
    // From now on the guide is made of these files (the user's lists' guides),
    // whatever the playlist names; nullopt goes back to the playlist's guide.
    void setFiles(std::optional<QStringList> files);
    void setWebGuides(WebGuides webGuides);
    bool waitIdle(int timeoutMs);
    quint64 generation();

    // Up to `count` programmes of `channel` that have not ended at `nowMs`.
    QList<Programme> upcoming(const Channel& channel, qint64 nowMs, int count);
    // For the menu: {"channels":{"<id>":[[startMs,stopMs,"title"],...],...}} with
    // the next few programmes of every channel the guide knows. Kept for a minute.
    QByteArray nowJson(const ChannelList& channels, quint64 listGeneration, qint64 nowMs,
                       QByteArray* etag);

    // The same for `channels` only, never kept: the menu asks for the channels in
    // view, since the whole guide of a long list is megabytes nobody looks at.
    QByteArray nowJsonFor(const ChannelList& channels, qint64 nowMs);

    // The file a header address names, or empty with `why` set: only paths
    // relative to the playlist's folder, never leaving it.
    static QString resolve(const QString& playlistPath, const QString& headerAddress, QString* why);

private:
    struct Kept
    {
        Programmes programmes;
        // Guide::Result::names of every file.
        QHash<QString, QString> names;
    };

    QStringList pathsFor(const QString& playlistPath, const QString& headerAddress);
    void read(QStringList paths, QString signature);
    std::shared_ptr<const Kept> current();
    QByteArray programmesJson(const Kept* all, const ChannelList& channels, qint64 nowMs);
    static QList<Programme> upcomingIn(const Kept& all, const Channel& channel, qint64 nowMs,
                                       int count);

    const QString m_fixedPath;
    Log m_log;
    QMutex m_mutex;
    std::optional<QStringList> m_files;
    WebGuides m_webGuides;
    QStringList m_paths;     // the files in use
    QString m_signature;     // their names, times and sizes when read
    QString m_refusedHeader; // said once
    qint64 m_readAt = 0;     // steady clock, ms
    quint64 m_generation = 0;
    std::shared_ptr<const Kept> m_programmes;
    // nowJson's last answer.
    QByteArray m_json, m_jsonKey;
    // Last: it ends the read under way first, while what the read uses is there.
    BackgroundReader m_reader;
};

} // namespace zavrek::server
