/*
 * Keeps one table, under one mutex, of page tokens, each with a status, a running flag, a stop
 * request and a timer, and counts the running entries against the limit. A conversion calls begin,
 * then update as it goes, then finish; requestStop and stopRequested pass a page's wish to the
 * conversion's thread. Finished entries are pruned at each begin.
 */
#include "convert/conversionregistry.h"

namespace zavrek::server::convert {

namespace {

// A finished conversion's word is kept this long: the page asks within seconds.
constexpr qint64 keepMs = 120000;
// Tokens kept at most, finished ones first to go: a page that makes up tokens
// cannot grow the server.
constexpr int maxEntries = 4096;

} // namespace

bool ConversionRegistry::isToken(const QString& token)
{
    if (token.isEmpty() || token.size() > 40)
        return false;
    for (const QChar c : token) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
              c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

void ConversionRegistry::forgetOld()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Running entries are never dropped. The size is checked again after each erase, so past
        // the cap finished entries go in hash order, not oldest first, until at most maxEntries
        // remain.
        if (!it->running && (it->since.elapsed() > keepMs || m_entries.size() > maxEntries))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

bool ConversionRegistry::begin(const QString& token)
{
    QMutexLocker lock(&m_mutex);
    forgetOld();
    Entry& e = m_entries[token];
    e.since.start();
    // A token already running is refused and keeps its status; with a limit of 2 and two running,
    // a third token is stored as busy and final.
    if (e.running || (m_limit > 0 && m_running >= m_limit)) {
        if (!e.running)
            e.status = {QStringLiteral("busy"), {}, true};
        return false;
    }
    e.running = true;
    e.stop = false;
    e.status = {QStringLiteral("starting"), {}, false};
    ++m_running;
    return true;
}

void ConversionRegistry::update(const QString& token, const Status& status)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(token);
    if (it != m_entries.end())
        it->status = status;
}

void ConversionRegistry::finish(const QString& token, const Status& status)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(token);
    // Unknown or finished tokens are ignored, so m_running drops once per begin that returned
    // true; the timer restarts so keepMs counts from the end.
    if (it == m_entries.end() || !it->running)
        return;
    it->running = false;
    it->status = status;
    it->since.start();
    --m_running;
}

std::optional<ConversionRegistry::Status> ConversionRegistry::status(const QString& token) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(token);
    if (it == m_entries.cend())
        return std::nullopt;
    return it->status;
}

void ConversionRegistry::requestStop(const QString& token)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(token);
    if (it != m_entries.end() && it->running)
        it->stop = true;
}

bool ConversionRegistry::stopRequested(const QString& token) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(token);
    return it != m_entries.cend() && it->stop;
}

int ConversionRegistry::running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

} // namespace zavrek::server::convert
