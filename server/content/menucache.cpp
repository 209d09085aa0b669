#include "content/menucache.h"
#include "content/escaping.h"

#include "vocabulary/titlecodec.h"

#include <QCryptographicHash>

namespace zavrek::server {

namespace {

// Themes are a handful of colour pairs per language; a client cannot make the
// cache grow past this, whatever colours it sends.
constexpr int maxEntries = 32;
// The pages rebuilt ahead of time when the list changes.
constexpr int preparedKeys = 6;

} // namespace

QString MenuCache::key(Language lang, const Theme& theme)
{
    return QStringLiteral("%1-%2-%3")
        .arg(lang == Language::Turkish ? QLatin1String("tr") : QLatin1String("en"), theme.light,
             theme.dark);
}

MenuCache::EntryPtr MenuCache::build(const PlaylistStore::Snapshot& list, Language lang,
                                     const Theme& theme)
{
    auto e = std::make_shared<Entry>();
    e->page = pages::menu(list.channels, lang, theme, {}, list.notes).toUtf8();
    // The page without a current channel has "TV" as its first title.
    e->titleAt = e->page.indexOf("<title>TV</title>") + 7;
    e->generation = list.generation;
    // From the bytes only: instances behind one proxy give the same page the same tag.
    e->etag = "m" + QCryptographicHash::hash(e->page, QCryptographicHash::Sha1).toHex().left(20);
    return e;
}

void MenuCache::keep(const QString& k, const EntryPtr& e, Language lang, const Theme& theme)
{
    // Caller holds the lock.
    const auto old = m_entries.constFind(k);
    if (old == m_entries.constEnd() || (*old)->generation <= e->generation)
        m_entries.insert(k, e);
    for (qsizetype i = 0; i < m_recent.size(); ++i) {
        if (m_recent[i].key == k) {
            m_recent.removeAt(i);
            break;
        }
    }
    m_recent.append({k, lang, theme});
    while (m_recent.size() > maxEntries) {
        m_entries.remove(m_recent.first().key);
        m_recent.removeFirst();
    }
}

MenuCache::EntryPtr MenuCache::entry(const PlaylistStore::Snapshot& list, Language lang,
                                     const Theme& theme)
{
    const QString k = key(lang, theme);
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.constFind(k);
        if (it != m_entries.constEnd() && (*it)->generation == list.generation) {
            // Most recently used last, so the pages prepared for a new list are the ones in use.
            if (m_recent.isEmpty() || m_recent.last().key != k)
                keep(k, *it, lang, theme);
            return *it;
        }
        const auto ready = m_prepared.constFind(k);
        if (ready != m_prepared.constEnd() && (*ready)->generation == list.generation) {
            const EntryPtr e = *ready;
            m_prepared.erase(ready);
            keep(k, e, lang, theme);
            return e;
        }
    }
    // Built outside the lock: other menus are answered meanwhile.
    EntryPtr e = build(list, lang, theme);
    QMutexLocker lock(&m_mutex);
    ++m_builds;
    keep(k, e, lang, theme);
    return e;
}

MenuCache::Answer MenuCache::answer(const PlaylistStore::Snapshot& list, Language lang,
                                    const Theme& theme, const QString& currentChannelId,
                                    const QByteArray& ifNoneMatch)
{
    const EntryPtr e = entry(list, lang, theme);
    QByteArray title = "TV";
    QByteArray etag = e->etag;
    if (!currentChannelId.isEmpty()) {
        for (const auto& ch : list.channels) {
            if (ch.id == currentChannelId) {
                title = html::escape(zavrek::protocol::channelTitle(ch.id, ch.name)).toUtf8();
                // Ids hold [a-z0-9._-] only: safe inside the quotes.
                etag += "-" + ch.id.toLatin1();
                break;
            }
        }
    }
    Answer a;
    a.etag = '"' + etag + '"';
    if (!ifNoneMatch.isEmpty() && matches(ifNoneMatch, a.etag)) {
        a.status = 304;
        return a;
    }
    // Views into the kept page (no copy), kept alive by the answer.
    a.parts = {QByteArray::fromRawData(e->page.constData(), e->titleAt), title,
               QByteArray::fromRawData(e->page.constData() + e->titleAt + 2,
                                       e->page.size() - e->titleAt - 2)};
    a.keep = e;
    return a;
}

qsizetype MenuCache::Answer::size() const
{
    qsizetype total = 0;
    for (const auto& p : parts)
        total += p.size();
    return total;
}

void MenuCache::prepare(const PlaylistStore::Snapshot& list)
{
    QList<Recent> wanted;
    {
        QMutexLocker lock(&m_mutex);
        wanted = m_recent.mid(std::max<qsizetype>(0, m_recent.size() - preparedKeys));
    }
    QHash<QString, EntryPtr> unused; // freed after the lock is let go
    {
        // Pages prepared for an earlier list that was never asked for.
        QMutexLocker lock(&m_mutex);
        unused = std::exchange(m_prepared, {});
    }
    for (const auto& r : wanted) {
        EntryPtr e = build(list, r.lang, r.theme);
        QMutexLocker lock(&m_mutex);
        ++m_builds;
        m_prepared.insert(r.key, e);
    }
}

bool MenuCache::matches(const QByteArray& ifNoneMatch, const QByteArray& etag)
{
    for (QByteArray candidate : ifNoneMatch.split(',')) {
        candidate = candidate.trimmed();
        if (candidate == "*")
            return true;
        if (candidate.startsWith("W/"))
            candidate = candidate.mid(2);
        if (candidate == etag)
            return true;
    }
    return false;
}

int MenuCache::builds() const
{
    QMutexLocker lock(&m_mutex);
    return m_builds;
}

} // namespace zavrek::server
