#include "content/guidestore.h"

#include "content/protocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>

namespace zavrek::server {

namespace {

// The kept window is two days long; reading again every few hours keeps it ahead.
constexpr qint64 rereadMs = 4LL * 3600 * 1000;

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

GuideStore::~GuideStore()
{
    if (m_reader.joinable())
        m_reader.join();
}

QString GuideStore::resolve(const QString& playlistPath, const QString& headerAddress, QString* why)
{
    const QString address = headerAddress.trimmed();
    if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        *why = QStringLiteral("guides on the web are not fetched; save it next to the playlist "
                              "and name the file, or start with --guide FILE");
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

void GuideStore::refresh(const QString& playlistPath, const QString& headerAddress)
{
    QString path = m_fixedPath;
    if (path.isEmpty() && !headerAddress.isEmpty()) {
        QString why;
        path = resolve(playlistPath, headerAddress, &why);
        if (path.isEmpty()) {
            QMutexLocker lock(&m_mutex);
            if (m_refusedHeader != headerAddress) {
                m_refusedHeader = headerAddress;
                m_log(QStringLiteral("guide %1: %2").arg(headerAddress.left(200), why));
            }
        }
    }
    const QFileInfo info(path);
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    QMutexLocker lock(&m_mutex);
    if (m_reading)
        return;
    if (path.isEmpty()) {
        if (!m_path.isEmpty() || m_programmes) {
            m_path.clear();
            m_programmes.reset();
            ++m_generation;
        }
        return;
    }
    const bool stale = steadyMs() - m_readAt > rereadMs;
    if (path == m_path && stamp == m_stamp && size == m_size && !stale)
        return;
    m_reading = true;
    if (m_reader.joinable())
        m_reader.join();
    m_reader = std::thread([this, path, stamp, size] { read(path, stamp, size); });
}

void GuideStore::read(QString path, QDateTime stamp, qint64 size)
{
    QElapsedTimer timer;
    timer.start();
    const auto result = Guide::load(path, Guide::windowAround(QDateTime::currentMSecsSinceEpoch()));
    QMutexLocker lock(&m_mutex);
    for (const auto& p : result.problems)
        m_log(QStringLiteral("guide %1: %2").arg(path, p));
    if (result.usable) {
        qsizetype count = 0;
        for (const auto& list : result.programmes)
            count += list.size();
        m_programmes = std::make_shared<const Programmes>(result.programmes);
        m_log(QStringLiteral("guide %1: %2 channels, %3 programmes, read in %4 ms")
                  .arg(path)
                  .arg(result.programmes.size())
                  .arg(count)
                  .arg(timer.elapsed()));
    } else {
        m_log(QStringLiteral("guide %1: not usable; %2")
                  .arg(path, m_programmes && path == m_path
                                 ? QStringLiteral("keeping the last good guide")
                                 : QStringLiteral("the pages show no programmes")));
        if (path != m_path)
            m_programmes.reset();
    }
    ++m_generation;
    m_path = path;
    m_stamp = stamp;
    m_size = size;
    m_readAt = steadyMs();
    m_reading = false;
    m_idle.notify_all();
}

bool GuideStore::waitIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    while (m_reading) {
        if (deadline.hasExpired())
            return false;
        m_idle.wait_for(m_mutex,
                        std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

quint64 GuideStore::generation()
{
    QMutexLocker lock(&m_mutex);
    return m_generation;
}

std::shared_ptr<const GuideStore::Programmes> GuideStore::current()
{
    QMutexLocker lock(&m_mutex);
    return m_programmes;
}

QList<Programme> GuideStore::upcomingIn(const Programmes& all, const Channel& channel, qint64 nowMs,
                                        int count)
{
    // The guide names channels by tvg-id; a list without one is matched by our id.
    auto it = all.constFind(channel.tvgId.toLower());
    if (channel.tvgId.isEmpty() || it == all.constEnd())
        it = all.constFind(channel.id);
    if (it == all.constEnd())
        return {};
    const auto& list = *it;
    // The first programme that has not ended.
    const auto first = std::upper_bound(list.begin(), list.end(), nowMs,
                                        [](qint64 t, const Programme& p) { return t < p.stop; });
    QList<Programme> out;
    for (auto p = first; p != list.end() && out.size() < count; ++p)
        out << *p;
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
    const QByteArray key = QByteArray::number(generation()) + '-' +
                           QByteArray::number(listGeneration) + '-' +
                           QByteArray::number(nowMs / 60000);
    *etag = "\"g" + key + '"';
    {
        QMutexLocker lock(&m_mutex);
        if (key == m_jsonKey && !m_reading)
            return m_json;
    }
    QByteArray out = programmesJson(all.get(), channels, nowMs);
    QMutexLocker lock(&m_mutex);
    m_jsonKey = key;
    m_json = out;
    return out;
}

QByteArray GuideStore::nowJsonFor(const ChannelList& channels, qint64 nowMs)
{
    return programmesJson(current().get(), channels, nowMs);
}

QByteArray GuideStore::programmesJson(const Programmes* all, const ChannelList& channels,
                                      qint64 nowMs)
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
            json += protocol::jsString(ch.id) + QStringLiteral(":[");
            for (qsizetype i = 0; i < next.size(); ++i) {
                json += QStringLiteral("%1[%2,%3,%4]")
                            .arg(i ? QStringLiteral(",") : QString())
                            .arg(next[i].start)
                            .arg(next[i].stop)
                            .arg(protocol::jsString(next[i].title));
            }
            json += u']';
        }
    }
    json += u'}';
    // Being read: the page asks again in a moment instead of at the next programme.
    {
        QMutexLocker lock(&m_mutex);
        if (m_reading && !all)
            json += QStringLiteral(",\"pending\":true");
    }
    json += u'}';
    return json.toUtf8();
}

} // namespace zavrek::server
