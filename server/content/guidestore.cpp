/*
 * Keeps the programme guide that now/next data is drawn from. pathsFor picks the files: setFiles'
 * list first, then the fixed path or the playlist header, with web addresses mapped through the
 * hook. refresh compares a stat signature of those files and starts a read on m_reader when they
 * changed or the last read is old. read loads and merges the files without the lock, then
 * publishes an immutable Kept under m_mutex and bumps the generation. Callers use the snapshot
 * current() returns, and nowJson caches its JSON under a key built from that generation.
 */
#include "content/guidestore.h"
#include "content/escaping.h"

#include "vocabulary/redact.h"
#include "vocabulary/titlecodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>

namespace zavrek::server {

namespace {

// The kept window is two days long; reading again every few hours keeps it ahead.
constexpr qint64 rereadMs = 4LL * 3600 * 1000;

// Uses a monotonic clock, so changing the wall clock never moves the reread interval. Only
// differences between two values mean anything.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

GuideStore::GuideStore(QString fixedPath, Log log)
    : m_fixedPath(std::move(fixedPath)), m_log(std::move(log))
{
}

GuideStore::~GuideStore() = default;

// A web address is refused with its own reason. After that, anything with a scheme, an absolute
// path, a backslash or a ".." segment is refused. With playlist /srv/lists/a.m3u, "guide.xml.gz"
// gives /srv/lists/guide.xml.gz, and "../x.xml" is refused.
QString GuideStore::resolve(const QString& playlistPath, const QString& headerAddress, QString* why)
{
    const QString address = headerAddress.trimmed();
    if (isWebAddress(address)) {
        *why = QStringLiteral("a guide on the web is read from its copy, which is not there yet");
        return {};
    }
    // The list may come from a channel provider: it names a guide next to it, not
    // any file of the machine.
    if (address.contains(QLatin1String("://")) || QDir::isAbsolutePath(address) ||
        address.contains(u'\\') || address.split(u'/').contains(QLatin1String(".."))) {
        *why = QStringLiteral("only a path relative to the playlist's folder is read from the "
                              "playlist; use --guide FILE for others");
        return {};
    }
    return QFileInfo(playlistPath).absoluteDir().filePath(address);
}

// Takes effect at the next refresh, where pathsFor returns these files ahead of everything else.
// An empty list then drops the guide.
void GuideStore::setFiles(std::optional<QStringList> files)
{
    QMutexLocker lock(&m_mutex);
    m_files = std::move(files);
}

void GuideStore::setWebGuides(WebGuides webGuides)
{
    QMutexLocker lock(&m_mutex);
    m_webGuides = std::move(webGuides);
}

QStringList GuideStore::pathsFor(const QString& playlistPath, const QString& headerAddress)
{
    WebGuides web;
    {
        QMutexLocker lock(&m_mutex);
        if (m_files)
            return *m_files;
        // The hook is copied under the lock and called after it is released, so it never runs
        // while m_mutex is held.
        web = m_webGuides;
    }
    const QString address = (m_fixedPath.isEmpty() ? headerAddress : m_fixedPath).trimmed();
    if (address.isEmpty())
        return {};
    // Without a hook, a web fixed path falls through and is used as a file name, while a web
    // header address is refused by resolve.
    if (web && isWebAddress(address)) {
        const QString copy = web(address);
        return copy.isEmpty() ? QStringList() : QStringList{copy};
    }
    // The fixed path is used as given, with no folder restriction.
    if (!m_fixedPath.isEmpty())
        return {m_fixedPath};
    QString why;
    const QString path = resolve(playlistPath, headerAddress, &why);
    if (path.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        // A header that keeps being refused is logged once, not on every refresh. A new address
        // logs again.
        if (m_refusedHeader != headerAddress) {
            m_refusedHeader = headerAddress;
            m_log(QStringLiteral("guide %1: %2").arg(addressForLog(headerAddress).left(200), why));
        }
        return {};
    }
    return {path};
}

void GuideStore::refresh(const QString& playlistPath, const QString& headerAddress)
{
    const QStringList paths = pathsFor(playlistPath, headerAddress);
    // What the files look like now: a stat each, a few microseconds.
    QString signature;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Each line holds a path, its modification time and its size, or -1 for both when the file
        // is missing. A file appearing, vanishing, being rewritten or resized therefore changes
        // the signature.
        signature += QStringLiteral("%1|%2|%3\n")
                         .arg(path)
                         .arg(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1)
                         .arg(info.exists() ? info.size() : -1);
    }
    QMutexLocker lock(&m_mutex);
    // A read already running is left alone. It stores its own signature, and a later refresh
    // compares against that.
    if (m_reader.busy())
        return;
    // The kept guide is dropped once, not on every call. Bumping the generation changes nowJson's
    // key, so its cached JSON is rebuilt.
    if (paths.isEmpty()) {
        if (!m_paths.isEmpty() || m_programmes) {
            m_paths.clear();
            m_signature.clear();
            m_programmes.reset();
            ++m_generation;
        }
        return;
    }
    // The same unchanged files are read again once rereadMs has passed, so the time window moves
    // forward.
    const bool stale = steadyMs() - m_readAt > rereadMs;
    if (signature == m_signature && !stale)
        return;
    // paths and signature are captured by value, so the read works on this call's view even if a
    // later refresh sees different files.
    m_reader.start([this, paths, signature] { read(paths, signature); });
}

void GuideStore::read(QStringList paths, QString signature)
{
    QElapsedTimer timer;
    timer.start();
    // Every file of this read is cut to one window, taken from wall time when the read starts.
    const auto window = Guide::windowAround(QDateTime::currentMSecsSinceEpoch());
    auto kept = std::make_shared<Kept>();
    QStringList messages;
    bool anyUsable = false;
    for (const QString& path : std::as_const(paths)) {
        auto result = Guide::load(path, window);
        for (const auto& p : std::as_const(result.problems))
            messages << QStringLiteral("guide %1: %2").arg(path, p);
        // An unusable file is reported and skipped; the other files are still read.
        if (!result.usable) {
            messages << QStringLiteral("guide %1: not usable").arg(path);
            continue;
        }
        anyUsable = true;
        qsizetype count = 0;
        for (const auto& list : std::as_const(result.programmes))
            count += list.size();
        messages << QStringLiteral("guide %1: %2 channels, %3 programmes, read in %4 ms")
                        .arg(path)
                        .arg(result.programmes.size())
                        .arg(count)
                        .arg(timer.elapsed());
        // A channel two guides know keeps the first guide's programmes.
        if (kept->programmes.isEmpty()) {
            // The whole result is moved in while nothing is kept yet, which is also true after a
            // usable guide with no programmes in the window. Later guides only add channel ids and
            // names that are not there yet.
            kept->programmes = std::move(result.programmes);
            kept->names = std::move(result.names);
            continue;
        }
        for (auto it = result.programmes.begin(); it != result.programmes.end(); ++it) {
            if (!kept->programmes.contains(it.key()))
                kept->programmes.insert(it.key(), std::move(it.value()));
        }
        for (auto it = result.names.cbegin(); it != result.names.cend(); ++it) {
            if (!kept->names.contains(it.key()))
                kept->names.insert(it.key(), it.value());
        }
    }
    // Messages are logged and the result is published under one lock, so the log callback also
    // runs under m_mutex.
    QMutexLocker lock(&m_mutex);
    for (const QString& m : std::as_const(messages))
        m_log(m);
    // Any usable file replaces the old guide, even one with no programmes in the window.
    if (anyUsable) {
        m_programmes = std::move(kept);
    } else {
        m_log(QStringLiteral("guide %1: %2")
                  .arg(paths.join(QLatin1String(", ")),
                       m_programmes && paths == m_paths
                           ? QStringLiteral("keeping the last good guide")
                           : QStringLiteral("the pages show no programmes")));
        // When no file is usable, the same files keep the last good guide. Different files drop
        // it, since it belongs to files no longer named.
        if (paths != m_paths)
            m_programmes.reset();
    }
    // These are updated even when the read failed, so refresh retries a failing read only when the
    // files change or rereadMs passes.
    ++m_generation;
    m_paths = paths;
    m_signature = signature;
    m_readAt = steadyMs();
}

bool GuideStore::waitIdle(int timeoutMs)
{
    return m_reader.waitIdle(timeoutMs);
}

quint64 GuideStore::generation()
{
    QMutexLocker lock(&m_mutex);
    return m_generation;
}

// The snapshot is never changed after publishing; read only swaps the pointer. A caller keeps a
// consistent guide while a new one arrives.
std::shared_ptr<const GuideStore::Kept> GuideStore::current()
{
    QMutexLocker lock(&m_mutex);
    return m_programmes;
}

QList<Programme> GuideStore::upcomingIn(const Kept& kept, const Channel& channel, qint64 nowMs,
                                        int count)
{
    // The guide names channels by tvg-id; a list without one is matched by our id,
    // and then by the name both show.
    const auto& all = kept.programmes;
    // Guide ids were lowered on reading, so tvgId is lowered here; channel.id is looked up
    // unchanged.
    auto it = all.constFind(channel.tvgId.toLower());
    if (channel.tvgId.isEmpty() || it == all.constEnd())
        it = all.constFind(channel.id);
    if (it == all.constEnd()) {
        const auto named = kept.names.constFind(Guide::foldName(channel.name));
        if (named != kept.names.constEnd())
            it = all.constFind(*named);
    }
    if (it == all.constEnd())
        return {};
    const auto& list = *it;
    // The guide's times are the guide's; the list says how far off they are for it.
    const qint64 shift = qint64(channel.guideShiftMinutes) * 60000;
    // The first programme that has not ended.
    const auto first = std::upper_bound(list.begin(), list.end(), nowMs - shift,
                                        [](qint64 t, const Programme& p) { return t < p.stop; });
    QList<Programme> out;
    // A count of zero or less gives an empty list.
    for (auto p = first; p != list.end() && out.size() < count; ++p)
        out << Programme{p->start + shift, p->stop + shift, p->title};
    return out;
}

QList<Programme> GuideStore::upcoming(const Channel& channel, qint64 nowMs, int count)
{
    const auto all = current();
    return all ? upcomingIn(*all, channel, nowMs, count) : QList<Programme>{};
}

QByteArray GuideStore::nowJson(const ChannelList& channels, quint64 listGeneration, qint64 nowMs,
                               QByteArray* etag)
{
    const auto all = current();
    // Generation 3, list generation 7 and nowMs 120000 give key "3-7-2" and ETag "g3-7-2" in
    // quotes. The key changes with either generation or the minute.
    const QByteArray key = QByteArray::number(generation()) + '-' +
                           QByteArray::number(listGeneration) + '-' +
                           QByteArray::number(nowMs / 60000);
    *etag = "\"g" + key + '"';
    {
        QMutexLocker lock(&m_mutex);
        // While a read runs the answer is always rebuilt, because whether "pending" is added
        // depends on the reader and not on the key.
        if (key == m_jsonKey && !m_reader.busy())
            return m_json;
    }
    // The JSON is built outside the lock. Two callers may both build it, and the last one stored
    // wins.
    QByteArray out = programmesJson(all.get(), channels, nowMs);
    QMutexLocker lock(&m_mutex);
    m_jsonKey = key;
    m_json = out;
    return out;
}

QByteArray GuideStore::nowJsonFor(const ChannelList& channels, qint64 nowMs)
{
    // There is no cache here; each call builds the JSON from the current snapshot.
    return programmesJson(current().get(), channels, nowMs);
}

QByteArray GuideStore::programmesJson(const Kept* all, const ChannelList& channels, qint64 nowMs)
{
    QString json = QStringLiteral("{\"channels\":{");
    bool firstChannel = true;
    if (all) {
        for (const auto& ch : channels) {
            // Enough to move on by itself for a programme or two between fetches.
            const auto next = upcomingIn(*all, ch, nowMs, 3);
            if (next.isEmpty())
                continue;
            if (!firstChannel)
                json += u',';
            firstChannel = false;
            // jsString's escapes are also valid in JSON, so ids and titles containing quotes or
            // markup still give valid output.
            json += html::jsString(ch.id) + QStringLiteral(":[");
            for (qsizetype i = 0; i < next.size(); ++i) {
                // Each entry is [start,stop,"title"] in milliseconds with the channel's shift
                // applied; entries after the first get a leading comma.
                json += QStringLiteral("%1[%2,%3,%4]")
                            .arg(i ? QStringLiteral(",") : QString())
                            .arg(next[i].start)
                            .arg(next[i].stop)
                            .arg(html::jsString(next[i].title));
            }
            json += u']';
        }
    }
    json += u'}';
    // Being read: the page asks again in a moment instead of at the next programme.
    {
        QMutexLocker lock(&m_mutex);
        // "pending" is added only when no guide is published yet and one is being read.
        if (!all && m_reader.busy())
            json += QStringLiteral(",\"pending\":true");
    }
    json += u'}';
    return json.toUtf8();
}

} // namespace zavrek::server
