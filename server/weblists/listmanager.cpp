#include "weblists/listmanager.h"

#include "content/guide.h"
#include "content/guidestore.h"
#include "content/playlist.h"
#include "vocabulary/channelid.h"
#include "weblists/listcache.h"
#include "vocabulary/redact.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <zlib.h>

#include <chrono>

namespace zavrek::server {

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A list kept as a .m3u.gz on the web: inflated, within the list reader's limit.
QByteArray gunzipList(const QByteArray& bytes, bool* ok)
{
    *ok = true;
    if (bytes.size() < 2 || uchar(bytes[0]) != 0x1f || uchar(bytes[1]) != 0x8b)
        return bytes;
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) {
        *ok = false;
        return {};
    }
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    zs.avail_in = uInt(bytes.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        char buffer[64 * 1024];
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        if (out.size() > Playlist::maxBytes || (rc == Z_BUF_ERROR && zs.avail_in == 0))
            break;
    }
    inflateEnd(&zs);
    *ok = rc == Z_STREAM_END && out.size() <= Playlist::maxBytes;
    return *ok ? out : QByteArray();
}

} // namespace

struct ListManager::Impl
{
    struct Entry
    {
        ListSource source;
        ListStatus status;
        // Ids final; the list's name and offset are added when shown, since they
        // may change without the list changing.
        ChannelList channels;
        // The header's guides: web addresses, or paths of files.
        QStringList headerGuides;
        QByteArray etag, lastModified;
        // Of the answer the channels came from: a server without validators that
        // sends the same list again costs no reading.
        QByteArray digest;
        qint64 lastTryMs = -1; // steady clock
        QDateTime fileStamp;
        qint64 fileSize = -1;
        Fetch* fetch = nullptr;
    };

    struct GuideCopy
    {
        QString path; // empty until there is one
        QDateTime fetched;
        QByteArray etag, lastModified;
        qint64 lastTryMs = -1;
        Fetch* fetch = nullptr;
    };

    explicit Impl(Options o) : options(std::move(o)), cache(cacheFolder())
    {
        if (!options.log)
            options.log = [](const QString& line) { qInfo("%s", qPrintable(line)); };
        QString error;
        if (!cache.prepare(&error))
            log(QStringLiteral("lists: %1; copies are not kept").arg(error));
        thread.setObjectName(QStringLiteral("zavrek-lists"));
        context.moveToThread(&thread);
        thread.start();
        run([this] {
            network = new QNetworkAccessManager(&context);
            // The interval is minutes; a look every few seconds also notices a
            // local list's file changing, as the server's own playlist does.
            timer = new QTimer(&context);
            QObject::connect(timer, &QTimer::timeout, &context, [this] { tick(); });
            timer->start(3000);
        });
    }

    ~Impl()
    {
        run(
            [this] {
                for (auto& e : entries)
                    delete std::exchange(e->fetch, nullptr);
                for (auto& g : guides)
                    delete std::exchange(g.fetch, nullptr);
                delete timer;
                delete network;
                // Its thread ends next; it is deleted with this from here.
                context.moveToThread(nullptr);
            },
            true);
        thread.quit();
        thread.wait();
    }

    QString cacheFolder()
    {
        if (!options.cacheDir.isEmpty())
            return options.cacheDir;
        // Guides on the web are read from a file too; without a folder for copies
        // they stay for this run only.
        scratch = std::make_unique<QTemporaryDir>();
        return scratch->isValid() ? scratch->path() : QString();
    }

    void run(std::function<void()> what, bool wait = false)
    {
        if (QThread::currentThread() == &thread) {
            what();
            return;
        }
        QMetaObject::invokeMethod(&context, std::move(what),
                                  wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    }

    void log(const QString& line) { options.log(redactSecrets(line)); }

    qint64 listLimit() const
    {
        return options.listMaxBytes > 0 ? options.listMaxBytes : Playlist::maxBytes;
    }
    qint64 guideLimit() const
    {
        return options.guideMaxBytes > 0 ? options.guideMaxBytes : Guide::maxFileBytes;
    }

    void report(Entry& e)
    {
        e.status.id = e.source.id;
        {
            QMutexLocker lock(&statusMutex);
            statusById.insert(e.source.id, e.status);
        }
        if (options.status)
            options.status(e.status);
    }

    // The channels of a list as read, with ids of their own and addresses made
    // whole; false when it has none.
    bool take(Entry& e, const Playlist::Result& result, const QString& origin)
    {
        if (result.channels.isEmpty())
            return false;
        const bool web = isWebAddress(origin);
        const QUrl base(origin);
        ChannelList channels;
        channels.reserve(result.channels.size());
        QSet<QString> used;
        used.reserve(result.channels.size());
        for (Channel ch : result.channels) {
            if (web) {
                // Relative addresses of a list on the web are next to the list,
                // not in the server's data folder.
                if (!isWebAddress(ch.url))
                    ch.url = base.resolved(QUrl(ch.url)).toString();
                if (!ch.logo.isEmpty() && !isWebAddress(ch.logo))
                    ch.logo = base.resolved(QUrl(ch.logo)).toString();
            }
            QString id = listChannelId(e.source.id, ch.tvgId, ch.url);
            // A tvg-id given twice (HD and SD of one channel): the address tells
            // them apart, as steadily.
            if (used.contains(id))
                id = listChannelId(e.source.id, QString(), ch.url);
            const QString stem = id;
            for (int n = 2; used.contains(id); ++n)
                id = stem + u'-' + QString::number(n);
            used.insert(id);
            ch.id = id;
            channels << ch;
        }
        e.channels = std::move(channels);
        e.headerGuides.clear();
        for (const QString& address : result.guideAddresses) {
            if (isWebAddress(address)) {
                e.headerGuides << address;
            } else if (web) {
                e.headerGuides << base.resolved(QUrl(address)).toString();
            } else {
                QString why;
                const QString path = GuideStore::resolve(origin, address, &why);
                if (path.isEmpty())
                    log(QStringLiteral("list %1: guide %2: %3").arg(e.source.id, address, why));
                else
                    e.headerGuides << path;
            }
        }
        e.status.channels = int(e.channels.size());
        for (const QString& p : result.problems.mid(0, 5))
            log(QStringLiteral("list %1: %2").arg(e.source.id, p));
        return true;
    }

    // The last good copy of a list on the web, or a local list's file.
    void readKept(Entry& e)
    {
        const QString address = e.source.playlist.trimmed();
        if (!isWebAddress(address)) {
            readLocal(e);
            return;
        }
        bool ok = false;
        const QString copy = cache.listFile(e.source.id);
        const auto meta = cache.readMeta(copy, address, &ok);
        if (!ok)
            return;
        QFile file(copy);
        if (!file.open(QIODevice::ReadOnly))
            return;
        bool inflated = false;
        const QByteArray raw = file.read(Playlist::maxBytes + 1);
        const QByteArray bytes = gunzipList(raw, &inflated);
        if (inflated && take(e, Playlist::parse(bytes), address)) {
            e.digest = QCryptographicHash::hash(raw, QCryptographicHash::Sha256);
            e.etag = meta.etag;
            e.lastModified = meta.lastModified;
            e.status.updated = meta.fetched;
            log(QStringLiteral("list %1: %2 channels from the copy of %3")
                    .arg(e.source.id)
                    .arg(e.channels.size())
                    .arg(meta.fetched.toString(Qt::ISODate)));
        }
    }

    // Whether a local list's file is not the one read last (its time or size differ).
    static bool fileChanged(const Entry& e)
    {
        const QFileInfo info(e.source.playlist.trimmed());
        return (info.exists() ? info.lastModified() : QDateTime()) != e.fileStamp ||
               (info.exists() ? info.size() : -1) != e.fileSize;
    }

    // False when the file could not be used; the channels it gave last stay.
    bool readLocal(Entry& e)
    {
        // The copy is the file as it was when the read began: a change written
        // meanwhile is not in it, and its time must not claim so.
        const QDateTime started = QDateTime::currentDateTimeUtc();
        const QString path = e.source.playlist.trimmed();
        const QFileInfo info(path);
        e.fileStamp = info.exists() ? info.lastModified() : QDateTime();
        e.fileSize = info.exists() ? info.size() : -1;
        e.lastTryMs = steadyMs();
        const auto result = Playlist::load(path);
        if (!result.usable || !take(e, result, info.absoluteFilePath())) {
            e.status.lastError =
                result.usable
                    ? QStringLiteral("listede hiç kanal yok / there is no channel in the list")
                    : QStringLiteral("dosya okunamıyor / cannot read the file: %1")
                          .arg(result.problems.value(0));
            log(QStringLiteral("list %1: %2").arg(e.source.id, e.status.lastError));
            return false;
        }
        e.status.lastError.clear();
        e.status.updated = started;
        return true;
    }

    void fetchList(Entry& e)
    {
        if (e.fetch || !e.source.enabled)
            return;
        const QString address = e.source.playlist.trimmed();
        if (!isWebAddress(address)) {
            // A file as it was read last well is neither read nor shown again: the
            // menus are not built anew for it.
            const QDateTime looked = QDateTime::currentDateTimeUtc();
            if (e.lastTryMs >= 0 && e.status.lastError.isEmpty() && !fileChanged(e)) {
                e.lastTryMs = steadyMs();
                e.status.updated = looked;
            } else if (readLocal(e)) {
                publish();
            }
            report(e);
            publishNotes();
            return;
        }
        e.lastTryMs = steadyMs();
        Fetch::Request request;
        request.url = QUrl(address);
        request.limits = options.limits;
        request.limits.maxBytes = listLimit();
        // Conditional only while the copy it refers to is the one shown.
        if (!e.channels.isEmpty()) {
            request.etag = e.etag;
            request.lastModified = e.lastModified;
        }
        const QString id = e.source.id;
        e.status.refreshing = true;
        report(e);
        e.fetch = new Fetch(
            network, request,
            [this, id, address](const Fetch::Result& r) { fetched(id, address, r); }, &context);
        e.fetch->start();
    }

    Entry* find(const QString& id)
    {
        for (auto& e : entries) {
            if (e->source.id == id)
                return e.get();
        }
        return nullptr;
    }

    void fetched(const QString& id, const QString& address, const Fetch::Result& r)
    {
        Entry* e = find(id);
        if (!e)
            return;
        if (e->fetch)
            e->fetch->deleteLater();
        e->fetch = nullptr;
        e->status.refreshing = false;
        const QString copy = cache.listFile(id);
        const QByteArray digest = r.outcome == Fetch::Outcome::Fetched
                                      ? QCryptographicHash::hash(r.body, QCryptographicHash::Sha256)
                                      : QByteArray();
        const bool sameBody =
            r.outcome == Fetch::Outcome::Fetched && !e->channels.isEmpty() && digest == e->digest;
        if (r.outcome == Fetch::Outcome::NotModified || sameBody) {
            if (sameBody) {
                e->etag = r.etag;
                e->lastModified = r.lastModified;
            }
            e->status.updated = QDateTime::currentDateTimeUtc();
            e->status.lastError.clear();
            cache.writeMeta(
                copy, {ListCache::sourceKey(address), e->etag, e->lastModified, e->status.updated});
            log(QStringLiteral("list %1: %2 not changed").arg(id, address));
        } else if (r.outcome == Fetch::Outcome::Failed) {
            e->status.lastError = r.error;
            log(QStringLiteral("list %1: %2: %3; %4")
                    .arg(id, address, r.error,
                         e->channels.isEmpty()
                             ? QStringLiteral("no copy to show")
                             : QStringLiteral("keeping the last good list (%1 channels)")
                                   .arg(e->channels.size())));
        } else {
            bool inflated = false;
            const QByteArray bytes = gunzipList(r.body, &inflated);
            Entry trial;
            trial.source = e->source;
            if (!inflated || !take(trial, Playlist::parse(bytes), address)) {
                e->status.lastError =
                    inflated ? QStringLiteral("yanıtta hiç kanal yok / there is no channel in "
                                              "the answer")
                             : QStringLiteral("sıkıştırılmış liste bozuk / the compressed list "
                                              "is broken");
                log(QStringLiteral("list %1: %2: %3; keeping the last good list")
                        .arg(id, address, e->status.lastError));
            } else {
                e->channels = std::move(trial.channels);
                e->headerGuides = std::move(trial.headerGuides);
                e->digest = digest;
                e->status.channels = int(e->channels.size());
                e->etag = r.etag;
                e->lastModified = r.lastModified;
                e->status.updated = QDateTime::currentDateTimeUtc();
                e->status.lastError.clear();
                QString error;
                if (cache.isEnabled() && cache.write(copy, r.body, &error))
                    cache.writeMeta(copy, {ListCache::sourceKey(address), r.etag, r.lastModified,
                                           e->status.updated});
                else if (cache.isEnabled())
                    log(QStringLiteral("list %1: cannot keep a copy: %2").arg(id, error));
                log(QStringLiteral("list %1: %2: %3 channels")
                        .arg(id, address)
                        .arg(e->channels.size()));
                publish();
            }
        }
        report(*e);
        publishNotes();
        fetchGuides();
    }

    QStringList guideAddresses(const Entry& e) const
    {
        QStringList all = e.headerGuides;
        for (const QString& g : e.source.guides) {
            if (!g.trimmed().isEmpty() && !all.contains(g.trimmed()))
                all << g.trimmed();
        }
        return all;
    }

    void readGuideCopy(const QString& address)
    {
        if (guides.contains(address))
            return;
        GuideCopy g;
        bool ok = false;
        const QString copy = cache.guideFile(address);
        const auto meta = cache.readMeta(copy, address, &ok);
        if (ok) {
            g.path = copy;
            g.fetched = meta.fetched;
            g.etag = meta.etag;
            g.lastModified = meta.lastModified;
        }
        guides.insert(address, g);
        publishGuideCopy(address, g.path);
    }

    void publishGuideCopy(const QString& address, const QString& path)
    {
        QMutexLocker lock(&statusMutex);
        if (path.isEmpty())
            webCopies.remove(address);
        else
            webCopies.insert(address, path);
    }

    void fetchGuide(const QString& address, bool force)
    {
        readGuideCopy(address);
        GuideCopy& g = guides[address];
        if (g.fetch || !cache.isEnabled())
            return;
        const qint64 dueMs = qint64(options.guideRefreshMinutes) * 60000;
        const bool fresh =
            g.fetched.isValid() && g.fetched.msecsTo(QDateTime::currentDateTimeUtc()) < dueMs;
        const bool triedLately = g.lastTryMs >= 0 && steadyMs() - g.lastTryMs < dueMs / 8;
        if (!force && (fresh || triedLately))
            return;
        g.lastTryMs = steadyMs();
        Fetch::Request request;
        request.url = QUrl(address);
        request.guide = true;
        request.saveTo = cache.guideFile(address);
        request.limits = options.limits;
        request.limits.maxBytes = guideLimit();
        if (!g.path.isEmpty()) {
            request.etag = g.etag;
            request.lastModified = g.lastModified;
        }
        g.fetch = new Fetch(
            network, request, [this, address](const Fetch::Result& r) { guideFetched(address, r); },
            &context);
        g.fetch->start();
    }

    void guideFetched(const QString& address, const Fetch::Result& r)
    {
        auto it = guides.find(address);
        if (it == guides.end())
            return;
        GuideCopy& g = *it;
        if (g.fetch)
            g.fetch->deleteLater();
        g.fetch = nullptr;
        if (r.outcome == Fetch::Outcome::Failed) {
            log(QStringLiteral("guide %1: %2; %3")
                    .arg(address, r.error,
                         g.path.isEmpty() ? QStringLiteral("no copy to show")
                                          : QStringLiteral("keeping the last good copy")));
            return;
        }
        const QString copy = cache.guideFile(address);
        if (r.outcome == Fetch::Outcome::Fetched) {
            g.etag = r.etag;
            g.lastModified = r.lastModified;
        }
        g.fetched = QDateTime::currentDateTimeUtc();
        g.path = copy;
        cache.writeMeta(copy, {ListCache::sourceKey(address), g.etag, g.lastModified, g.fetched});
        log(QStringLiteral("guide %1: %2")
                .arg(address, r.outcome == Fetch::Outcome::Fetched
                                  ? QStringLiteral("fetched")
                                  : QStringLiteral("not changed")));
        publishGuideCopy(address, g.path);
        publishGuides();
    }

    // Every web guide of the enabled lists that is due.
    void fetchGuides(bool force = false)
    {
        for (const auto& e : entries) {
            if (!e->source.enabled)
                continue;
            for (const QString& address : guideAddresses(*e)) {
                if (isWebAddress(address))
                    fetchGuide(address, force);
            }
        }
    }

    QStringList guideFiles()
    {
        QStringList files;
        for (const auto& e : entries) {
            if (!e->source.enabled)
                continue;
            for (const QString& address : guideAddresses(*e)) {
                QString path = address;
                if (isWebAddress(address)) {
                    readGuideCopy(address);
                    path = guides.value(address).path;
                }
                if (!path.isEmpty() && !files.contains(path))
                    files << path;
            }
        }
        return files;
    }

    bool anyEnabled() const
    {
        for (const auto& e : entries) {
            if (e->source.enabled)
                return true;
        }
        return false;
    }

    void publishGuides()
    {
        if (anyEnabled() && options.guideFiles)
            options.guideFiles(guideFiles());
    }

    // The enabled lists as the menu shows them.
    void publish()
    {
        if (!anyEnabled()) {
            if (options.guideFiles)
                options.guideFiles(std::nullopt);
            if (options.useFile)
                options.useFile();
            return;
        }
        ChannelList all;
        for (const auto& e : entries) {
            if (!e->source.enabled)
                continue;
            for (Channel ch : e->channels) {
                ch.listId = e->source.id;
                ch.listName = e->source.name;
                ch.guideShiftMinutes += e->source.offsetMinutes;
                all << std::move(ch);
            }
        }
        // The guide first: the list's preparing step reads it.
        publishGuides();
        shownNotes = notes();
        if (options.install)
            options.install(std::move(all), shownNotes);
    }

    QList<ListNote> notes() const
    {
        QList<ListNote> out;
        for (const auto& e : entries) {
            if (e->source.enabled)
                out << ListNote{e->source.id, e->source.name, e->status.channels, e->status.updated,
                                e->status.lastError};
        }
        return out;
    }

    // After a try that left the channels as they were.
    void publishNotes()
    {
        const QList<ListNote> now = notes();
        const auto same = [](const ListNote& a, const ListNote& b) {
            return a.listId == b.listId && a.listName == b.listName && a.channels == b.channels &&
                   a.updated == b.updated && a.lastError == b.lastError;
        };
        if (now.size() == shownNotes.size() &&
            std::equal(now.begin(), now.end(), shownNotes.begin(), same))
            return;
        shownNotes = now;
        if (anyEnabled() && options.notes)
            options.notes(now);
    }

    void setLists(const QList<ListSource>& lists)
    {
        std::vector<std::unique_ptr<Entry>> next;
        QList<Entry*> fresh;
        QSet<QString> seen;
        for (const ListSource& source : lists) {
            if (source.id.isEmpty() || seen.contains(source.id))
                continue;
            seen.insert(source.id);
            std::unique_ptr<Entry> entry;
            for (auto& old : entries) {
                if (old && old->source.id == source.id &&
                    old->source.playlist.trimmed() == source.playlist.trimmed())
                    entry = std::move(old);
            }
            if (entry) {
                const bool enabledNow = source.enabled && !entry->source.enabled;
                entry->source = source;
                if (enabledNow)
                    fresh << entry.get();
            } else {
                entry = std::make_unique<Entry>();
                entry->source = source;
                readKept(*entry);
                fresh << entry.get();
            }
            next.push_back(std::move(entry));
        }
        // Lists that are gone: their copies go with them (they may hold a password).
        for (auto& old : entries) {
            if (!old)
                continue;
            delete std::exchange(old->fetch, nullptr);
            if (!seen.contains(old->source.id)) {
                cache.remove(cache.listFile(old->source.id));
                QMutexLocker lock(&statusMutex);
                statusById.remove(old->source.id);
            }
        }
        entries = std::move(next);
        forgetUnusedGuides();
        publish();
        for (const auto& e : entries)
            report(*e);
        for (Entry* e : fresh) {
            if (isWebAddress(e->source.playlist.trimmed()))
                fetchList(*e);
        }
        fetchGuides();
    }

    // The copies of guides no list names any more go, like the lists' own.
    void forgetUnusedGuides()
    {
        QSet<QString> used = standaloneGuides;
        for (const auto& e : entries) {
            for (const QString& address : guideAddresses(*e))
                used.insert(address);
        }
        for (auto it = guides.begin(); it != guides.end();) {
            if (used.contains(it.key())) {
                ++it;
                continue;
            }
            delete std::exchange(it->fetch, nullptr);
            cache.remove(cache.guideFile(it.key()));
            publishGuideCopy(it.key(), QString());
            it = guides.erase(it);
        }
    }

    void refresh(const QString& id)
    {
        for (const auto& e : entries) {
            if (id.isEmpty() || e->source.id == id) {
                fetchList(*e);
                for (const QString& address : guideAddresses(*e)) {
                    if (isWebAddress(address))
                        fetchGuide(address, true);
                }
            }
        }
    }

    void tick()
    {
        const qint64 now = steadyMs();
        const qint64 interval = qint64(std::max(1, options.refreshMinutes)) * 60000;
        for (const auto& e : entries) {
            if (!e->source.enabled || e->fetch)
                continue;
            if (!isWebAddress(e->source.playlist.trimmed())) {
                if (fileChanged(*e) || now - e->lastTryMs >= interval)
                    fetchList(*e);
            } else if (e->lastTryMs < 0 || now - e->lastTryMs >= interval) {
                fetchList(*e);
            }
        }
        fetchGuides();
        // Guides a server without lists asked for.
        for (const QString& address : std::as_const(standaloneGuides)) {
            if (guides.contains(address))
                fetchGuide(address, false);
        }
    }

    Options options;
    std::unique_ptr<QTemporaryDir> scratch;
    ListCache cache;
    QThread thread;
    QObject context;
    // On the lists thread only.
    QNetworkAccessManager* network = nullptr;
    QTimer* timer = nullptr;
    std::vector<std::unique_ptr<Entry>> entries;
    QHash<QString, GuideCopy> guides;
    QSet<QString> standaloneGuides;
    QList<ListNote> shownNotes;
    // For any thread.
    mutable QMutex statusMutex;
    QHash<QString, ListStatus> statusById;
    QStringList order;
    QHash<QString, QString> webCopies;
    QSet<QString> webAsked;
};

ListManager::ListManager(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

ListManager::~ListManager() = default;

void ListManager::setLists(const QList<ListSource>& lists, bool wait)
{
    {
        QMutexLocker lock(&d->statusMutex);
        d->order.clear();
        for (const auto& l : lists)
            d->order << l.id;
    }
    d->run([this, lists] { d->setLists(lists); }, wait);
}

void ListManager::refresh(const QString& id)
{
    d->run([this, id] { d->refresh(id); });
}

QList<ListStatus> ListManager::statuses() const
{
    QMutexLocker lock(&d->statusMutex);
    QList<ListStatus> out;
    for (const QString& id : d->order) {
        const auto it = d->statusById.constFind(id);
        if (it != d->statusById.constEnd())
            out << *it;
    }
    return out;
}

QString ListManager::webGuideCopy(const QString& address)
{
    {
        QMutexLocker lock(&d->statusMutex);
        const auto it = d->webCopies.constFind(address);
        if (it != d->webCopies.constEnd())
            return *it;
        if (d->webAsked.contains(address))
            return {};
        d->webAsked.insert(address);
    }
    d->run([this, address] {
        d->standaloneGuides.insert(address);
        d->fetchGuide(address, false);
    });
    return {};
}

} // namespace zavrek::server
