#pragma once

#include "content/pages.h"
#include "content/playliststore.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <memory>

namespace zavrek::server {

// The menu page, built once per language, theme and channel list and kept. Every
// answer carries an ETag, and a request that already has the page gets 304.
// The reload after a theme change differs only in the first title (the channel
// that plays): that title is put into the kept page for each answer, and the
// ETag says which channel it was made for.
class MenuCache
{
public:
    struct Answer
    {
        int status = 200; // 200, or 304 when `ifNoneMatch` names this page
        QByteArray etag;
        // The page in pieces that share the kept bytes: answering copies nothing
        // (a 2 MB copy costs milliseconds in page faults alone). Empty for 304.
        QByteArrayList parts;
        qsizetype size() const;
        QByteArray body() const { return parts.join(); }
        // Owns the bytes the parts point into.
        std::shared_ptr<const void> keep;
    };

    // The menu for `list`; `currentChannelId` non-empty for the reload variant.
    Answer answer(const PlaylistStore::Snapshot& list, Language lang, const Theme& theme,
                  const QString& currentChannelId, const QByteArray& ifNoneMatch);

    // Builds, for a new list, the pages asked for lately, so the first request
    // after a playlist change finds its page ready. Runs on the playlist's
    // reading thread.
    void prepare(const PlaylistStore::Snapshot& list);

    // Whether an If-None-Match header value names `etag` (lists, W/ and * too).
    static bool matches(const QByteArray& ifNoneMatch, const QByteArray& etag);

    // How many pages were built so far (for tests and benchmarks).
    int builds() const;

private:
    struct Entry
    {
        quint64 generation = 0;
        QByteArray page;       // built with "TV" as the first title
        qsizetype titleAt = 0; // where "TV" is
        QByteArray etag;       // without quotes
    };
    using EntryPtr = std::shared_ptr<const Entry>;

    static QString key(Language lang, const Theme& theme);
    static EntryPtr build(const PlaylistStore::Snapshot& list, Language lang, const Theme& theme);
    EntryPtr entry(const PlaylistStore::Snapshot& list, Language lang, const Theme& theme);
    void keep(const QString& key, const EntryPtr& e, Language lang, const Theme& theme);

    mutable QMutex m_mutex;
    QHash<QString, EntryPtr> m_entries;
    // Pages built for a list that is not shown yet. They wait here, not in
    // m_entries: until the list is shown, requests still come with the old one and
    // must find its pages, or each would build the old page again.
    QHash<QString, EntryPtr> m_prepared;
    // The keys asked for, the latest last, with what rebuilds them.
    struct Recent
    {
        QString key;
        Language lang;
        Theme theme;
    };
    QList<Recent> m_recent;
    int m_builds = 0;
};

} // namespace zavrek::server
