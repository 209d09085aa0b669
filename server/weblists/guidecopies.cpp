/*
 * Keeps one Copy record per guide address on the lists' thread, and mirrors only the file paths
 * into m_published under a mutex for other threads. read() loads a record lazily from the cache's
 * meta data. fetch() starts a Fetch into the cache's guide file when a copy is due or forced, and
 * fetched() records the result, writes meta data and republishes. copyFor() flags the first
 * request for an address so its caller runs ask(), and forgetAllBut() spares asked addresses.
 */
#include "weblists/guidecopies.h"

#include "content/guide.h"
#include "vocabulary/redact.h"
#include "weblists/listcache.h"
#include "weblists/listreading.h"

namespace zavrek::server {

GuideCopies::GuideCopies(const ListCache& cache, Options options)
    : m_cache(cache), m_options(std::move(options))
{
}

GuideCopies::~GuideCopies()
{
    stop();
}

void GuideCopies::setNetwork(QNetworkAccessManager* network, QObject* context)
{
    m_network = network;
    m_context = context;
}

void GuideCopies::stop()
{
    // Deleting a Fetch cancels it without a report, so no fetched() follows; records and paths
    // stay.
    for (auto& g : m_copies)
        delete std::exchange(g.fetch, nullptr);
}

void GuideCopies::read(const QString& address)
{
    // Each address is read from the cache once; later the in-memory record, kept up to date by
    // fetched(), is used.
    if (m_copies.contains(address))
        return;
    Copy g;
    bool ok = false;
    const QString copy = m_cache.guideFile(address);
    const auto meta = m_cache.readMeta(copy, address, &ok);
    // Without readable meta data the record starts with no path, so path() is empty and the first
    // fetch is unconditional.
    if (ok) {
        g.path = copy;
        g.fetched = meta.fetched;
        g.etag = meta.etag;
        g.lastModified = meta.lastModified;
    }
    m_copies.insert(address, g);
    publish(address, g.path);
}

QString GuideCopies::path(const QString& address)
{
    read(address);
    return m_copies.value(address).path;
}

void GuideCopies::publish(const QString& address, const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (path.isEmpty())
        m_published.remove(address);
    else
        m_published.insert(address, path);
}

void GuideCopies::fetch(const QString& address, bool force)
{
    read(address);
    Copy& g = m_copies[address];
    // Only one fetch per address runs at a time, and none runs without a cache or before
    // setNetwork().
    if (g.fetch || !m_cache.isEnabled() || !m_network)
        return;
    // A copy is due once refreshMinutes have passed since its last success, and no new try starts
    // within an eighth of that after the last one: with 1440 minutes, after 24 hours and no sooner
    // than 3 hours apart.
    const qint64 dueMs = qint64(m_options.refreshMinutes) * 60000;
    const bool fresh =
        g.fetched.isValid() && g.fetched.msecsTo(QDateTime::currentDateTimeUtc()) < dueMs;
    const bool triedLately = g.lastTryMs >= 0 && listreading::steadyMs() - g.lastTryMs < dueMs / 8;
    if (!force && (fresh || triedLately))
        return;
    g.lastTryMs = listreading::steadyMs();
    Fetch::Request request;
    request.url = QUrl(address);
    request.guide = true;
    request.saveTo = m_cache.guideFile(address);
    request.limits = m_options.limits;
    request.limits.maxBytes = m_options.maxBytes;
    request.maxGuideText = Guide::maxTextBytes;
    // Validators are sent only when a copy exists, since a 304 keeps that file as it is.
    if (!g.path.isEmpty()) {
        request.etag = g.etag;
        request.lastModified = g.lastModified;
    }
    // The callback captures this; stop(), which the destructor runs, and forgetAllBut() delete the
    // Fetch first.
    g.fetch = new Fetch(
        m_network, request, [this, address](const Fetch::Result& r) { fetched(address, r); },
        m_context);
    g.fetch->start();
}

void GuideCopies::fetched(const QString& address, const Fetch::Result& r)
{
    auto it = m_copies.find(address);
    if (it == m_copies.end())
        return;
    Copy& g = *it;
    // deleteLater, because this runs inside the Fetch's own callback.
    if (g.fetch)
        g.fetch->deleteLater();
    g.fetch = nullptr;
    // A failure leaves path, validators and fetched time as they were, so the last good copy stays
    // published and only lastTryMs delays the retry.
    if (r.outcome == Fetch::Outcome::Failed) {
        m_options.log(QStringLiteral("guide %1: %2; %3")
                          .arg(addressForLog(address), r.error.english,
                               g.path.isEmpty() ? QStringLiteral("no copy to show")
                                                : QStringLiteral("keeping the last good copy")));
        return;
    }
    const QString copy = m_cache.guideFile(address);
    // A 304 keeps the old validators but still renews the fetched time, so the guide is not due
    // again for refreshMinutes.
    if (r.outcome == Fetch::Outcome::Fetched) {
        g.etag = r.etag;
        g.lastModified = r.lastModified;
    }
    g.fetched = QDateTime::currentDateTimeUtc();
    g.path = copy;
    m_cache.writeMeta(copy, {ListCache::sourceKey(address), g.etag, g.lastModified, g.fetched});
    m_options.log(QStringLiteral("guide %1: %2")
                      .arg(addressForLog(address), r.outcome == Fetch::Outcome::Fetched
                                                       ? QStringLiteral("fetched")
                                                       : QStringLiteral("not changed")));
    publish(address, g.path);
    if (m_options.changed)
        m_options.changed();
}

void GuideCopies::forgetAllBut(QSet<QString> used)
{
    // Guides asked for through copyFor() survive even when no list names them.
    used.unite(m_asked);
    for (auto it = m_copies.begin(); it != m_copies.end();) {
        if (used.contains(it.key())) {
            ++it;
            continue;
        }
        // A dropped address loses its running fetch, its cached file and its published path.
        delete std::exchange(it->fetch, nullptr);
        m_cache.remove(m_cache.guideFile(it.key()));
        publish(it.key(), QString());
        it = m_copies.erase(it);
    }
}

void GuideCopies::fetchAsked()
{
    for (const QString& address : std::as_const(m_asked)) {
        if (m_copies.contains(address))
            fetch(address, false);
    }
}

QString GuideCopies::copyFor(const QString& address, bool* ask)
{
    QMutexLocker lock(&m_mutex);
    *ask = false;
    const auto it = m_published.constFind(address);
    if (it != m_published.constEnd())
        return *it;
    // m_askedAnyThread is only ever added to, so `ask` comes back true once per address for the
    // object's life.
    if (!m_askedAnyThread.contains(address)) {
        m_askedAnyThread.insert(address);
        *ask = true;
    }
    return {};
}

void GuideCopies::ask(const QString& address)
{
    m_asked.insert(address);
    fetch(address, false);
}

} // namespace zavrek::server
