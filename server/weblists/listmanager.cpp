/*
 * Runs the user's lists on a thread of their own. Impl is built on the caller's thread, then sets
 * up its network access and a three-second timer on the lists thread, where every later step runs.
 * Each tick starts a Fetch for lists whose interval has passed or whose local file changed. The
 * answer comes back to fetched, which either keeps the shown channels or swaps in newly parsed
 * ones and stores the copy. It then hands channels, notes and guide files to the Options
 * callbacks. The public methods post work to that thread; statuses reads a table kept under a
 * mutex.
 */
#include "weblists/listmanager.h"

#include "content/guide.h"
#include "content/playlist.h"
#include "content/texts.h"
#include "vocabulary/redact.h"
#include "weblists/guidecopies.h"
#include "weblists/listcache.h"
#include "weblists/listchannels.h"
#include "weblists/listentry.h"
#include "weblists/listreading.h"
#include "weblists/listthread.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

namespace zavrek::server {

using listreading::steadyMs;

struct ListManager::Impl
{
    using Entry = ListEntry;

    // Member order matters here. options is set before cache and guides read it. scratch is
    // declared before cache, so the temporary folder that cacheFolder makes is not reset after it
    // is made.
    explicit Impl(Options o)
        : options(withLog(std::move(o))), cache(cacheFolder()),
          guides(cache, {options.guideRefreshMinutes, options.limits, guideLimit(),
                         [this](const QString& line) { log(line); }, [this] { publishGuides(); }})
    {
        QString error;
        if (!cache.prepare(&error))
            log(QStringLiteral("lists: %1; copies are not kept").arg(error));
        // Runs when the thread stops: pending fetches, guide fetching, the timer and the network
        // are removed before the members they use.
        thread.setStop([this] {
            for (auto& e : entries)
                delete std::exchange(e->fetch, nullptr);
            guides.stop();
            delete timer;
            delete network;
        });
        thread.run([this] {
            // Made on the lists thread with its context as parent, so their signals and callbacks
            // run there.
            network = new QNetworkAccessManager(thread.context());
            guides.setNetwork(network, thread.context());
            // The interval is minutes; a look every few seconds also notices a
            // local list's file changing, as the server's own playlist does.
            timer = new QTimer(thread.context());
            QObject::connect(timer, &QTimer::timeout, thread.context(), [this] { tick(); });
            timer->start(3000);
        });
    }

    static Options withLog(Options o)
    {
        // Without a log callback, lines go to qInfo.
        if (!o.log)
            o.log = [](const QString& line) { qInfo("%s", qPrintable(line)); };
        return o;
    }

    QString cacheFolder()
    {
        if (!options.cacheDir.isEmpty())
            return options.cacheDir;
        // Guides on the web are read from a file too; without a folder for copies
        // they stay for this run only.
        scratch = std::make_unique<QTemporaryDir>();
        // If the temporary folder cannot be made, the path is empty and the cache keeps nothing.
        return scratch->isValid() ? scratch->path() : QString();
    }

    // Every line loses its secrets here, since list and stream addresses can carry credentials.
    void log(const QString& line) { options.log(redactSecrets(line)); }
    ListEntry::Log logger()
    {
        return [this](const QString& line) { log(line); };
    }

    qint64 listLimit() const
    {
        // A limit of 0 or below falls back to the reader's own maximum.
        return options.listMaxBytes > 0 ? options.listMaxBytes : Playlist::maxBytes;
    }
    qint64 guideLimit() const
    {
        return options.guideMaxBytes > 0 ? options.guideMaxBytes : Guide::maxFileBytes;
    }

    void report(Entry& e)
    {
        // The table is updated under the mutex for statuses() on other threads. The callback runs
        // after the lock is released.
        e.status.id = e.source.id;
        {
            QMutexLocker lock(&statusMutex);
            statusById.insert(e.source.id, e.status);
        }
        if (options.status)
            options.status(e.status);
    }

    void fetchList(Entry& e)
    {
        // Nothing to do while a fetch is under way, or for a disabled list.
        if (e.fetch || !e.source.enabled)
            return;
        const QString address = e.source.playlist.trimmed();
        if (!isWebAddress(address)) {
            // A file as it was read last well is neither read nor shown again: the
            // menus are not built anew for it.
            const QDateTime looked = QDateTime::currentDateTimeUtc();
            // A local list that was read well before and whose file is unchanged only has its try
            // time and updated time moved on. Otherwise it is read again, and channels are
            // published only when that read succeeds.
            if (e.lastTryMs >= 0 && e.status.lastError.isEmpty() && !listreading::fileChanged(e)) {
                e.lastTryMs = steadyMs();
                e.status.updated = looked;
            } else if (listreading::readLocal(e, logger(), options.beforeRead)) {
                publish();
            }
            report(e);
            publishNotes();
            return;
        }
        // Set before the request goes out, so tick waits a full interval before the next try even
        // if this fetch fails.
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
        // The callback carries the id, not the entry. fetched looks the entry up again and ignores
        // the answer if no entry has that id any more.
        e.fetch = new Fetch(
            network, request,
            [this, id, address](const Fetch::Result& r) { fetched(id, address, r); },
            thread.context());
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
        // The finished Fetch is deleted later rather than here, and the entry is free for the next
        // try.
        if (e->fetch)
            e->fetch->deleteLater();
        e->fetch = nullptr;
        e->status.refreshing = false;
        const QString copy = cache.listFile(id);
        // Only a full answer has a digest, taken over the raw body before any inflating.
        const QByteArray digest = r.outcome == Fetch::Outcome::Fetched
                                      ? QCryptographicHash::hash(r.body, QCryptographicHash::Sha256)
                                      : QByteArray();
        // Example: a server with no ETag sends the same 2 MB again. The digest is the same, so the
        // channels stay and only the times move.
        const bool sameBody =
            r.outcome == Fetch::Outcome::Fetched && !e->channels.isEmpty() && digest == e->digest;
        if (r.outcome == Fetch::Outcome::NotModified || sameBody) {
            // A 304 keeps the validators already held; a repeated body brings in the new ones.
            if (sameBody) {
                e->etag = r.etag;
                e->lastModified = r.lastModified;
            }
            e->status.updated = QDateTime::currentDateTimeUtc();
            e->status.lastError.clear();
            // The metadata is rewritten so the kept copy's fetch time moves on; its bytes are left
            // alone.
            cache.writeMeta(
                copy, {ListCache::sourceKey(address), e->etag, e->lastModified, e->status.updated});
            log(QStringLiteral("list %1: %2 not changed").arg(id, addressForLog(address)));
        } else if (r.outcome == Fetch::Outcome::Failed) {
            // A failure touches only the error. Channels, validators and the copy stay.
            e->status.lastError = r.error;
            log(QStringLiteral("list %1: %2: %3; %4")
                    .arg(id, addressForLog(address), r.error.english,
                         e->channels.isEmpty()
                             ? QStringLiteral("no copy to show")
                             : QStringLiteral("keeping the last good list (%1 channels)")
                                   .arg(e->channels.size())));
        } else {
            bool inflated = false;
            const QByteArray bytes = listreading::gunzipList(r.body, listLimit(), &inflated);
            // Parsed into a scratch entry, so a broken or empty answer leaves the shown list
            // untouched.
            Entry trial;
            trial.source = e->source;
            if (!inflated || !takeChannels(trial, Playlist::parse(bytes), address, logger())) {
                e->status.lastError =
                    texts::both(inflated ? QStringLiteral("list.noChannelInAnswer")
                                         : QStringLiteral("list.brokenPack"));
                log(QStringLiteral("list %1: %2: %3; keeping the last good list")
                        .arg(id, addressForLog(address), e->status.lastError.english));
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
                // The raw body is kept, gzip or not, so readKept inflates it the same way.
                // Metadata is written only after the bytes were, so a failed write leaves the old
                // copy and its metadata together.
                if (cache.isEnabled() && cache.write(copy, r.body, &error))
                    cache.writeMeta(copy, {ListCache::sourceKey(address), r.etag, r.lastModified,
                                           e->status.updated});
                else if (cache.isEnabled())
                    log(QStringLiteral("list %1: cannot keep a copy: %2").arg(id, error));
                log(QStringLiteral("list %1: %2: %3 channels")
                        .arg(id, addressForLog(address))
                        .arg(e->channels.size()));
                publish();
            }
        }
        report(*e);
        publishNotes();
        // Guides are looked at after every answer, since the list's header may now name others.
        fetchGuides();
    }

    // Every web guide of the enabled lists that is due.
    void fetchGuides(bool force = false)
    {
        for (const auto& e : entries) {
            if (!e->source.enabled)
                continue;
            for (const QString& address : e->guideAddresses()) {
                // Local guide paths need no fetching. `force` is passed on to GuideCopies.
                if (isWebAddress(address))
                    guides.fetch(address, force);
            }
        }
    }

    QStringList guideFiles()
    {
        // A web guide maps to its copy's path, which is empty until fetched and then skipped. A
        // path named by two lists is given once.
        QStringList files;
        for (const auto& e : entries) {
            if (!e->source.enabled)
                continue;
            for (const QString& address : e->guideAddresses()) {
                QString path = address;
                if (isWebAddress(address)) {
                    path = guides.path(address);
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
        // With no list enabled, nothing is sent here; publish sends nullopt instead.
        if (anyEnabled() && options.guideFiles)
            options.guideFiles(guideFiles());
    }

    // The enabled lists as the menu shows them.
    void publish()
    {
        // No list enabled: guide files are withdrawn and the server goes back to its own playlist.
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
            // Copies carry the list's id and name, and the list's offset is added to the channel's
            // own. A channel shifted 60 minutes in a list with offset -30 ends up at 30.
            for (Channel ch : e->channels) {
                ch.listId = e->source.id;
                ch.listName = e->source.name;
                ch.guideShiftMinutes += e->source.offsetMinutes;
                all << std::move(ch);
            }
        }
        // The guide first: the list's preparing step reads it.
        publishGuides();
        // Remembered so that publishNotes later sends only notes that differ from these.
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
        // Same count and each note equal in order: there is nothing new to send.
        if (now.size() == shownNotes.size() &&
            std::equal(now.begin(), now.end(), shownNotes.begin(), same))
            return;
        shownNotes = now;
        if (anyEnabled() && options.notes)
            options.notes(now);
    }

    void setLists(const QList<ListSource>& lists)
    {
        // Entries are rebuilt in the new order. Empty ids are skipped, and of a duplicated id only
        // the first is taken.
        std::vector<std::unique_ptr<Entry>> next;
        QList<Entry*> fresh;
        QSet<QString> seen;
        for (const ListSource& source : lists) {
            if (source.id.isEmpty() || seen.contains(source.id))
                continue;
            seen.insert(source.id);
            std::unique_ptr<Entry> entry;
            for (auto& old : entries) {
                // An entry is kept only when both id and trimmed address match. A changed address
                // gets a fresh entry, and readMeta rejects the old copy as belonging to another
                // address.
                if (old && old->source.id == source.id &&
                    old->source.playlist.trimmed() == source.playlist.trimmed())
                    entry = std::move(old);
            }
            if (entry) {
                // A kept entry is fetched again only when it has just been switched on.
                const bool enabledNow = source.enabled && !entry->source.enabled;
                entry->source = source;
                if (enabledNow)
                    fresh << entry.get();
            } else {
                entry = std::make_unique<Entry>();
                entry->source = source;
                // A new entry shows its kept copy or local file at once, before any fetch.
                listreading::readKept(*entry, cache, listLimit(), logger());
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
        // Each entry is reported so the status table holds every new list.
        for (const auto& e : entries)
            report(*e);
        for (Entry* e : fresh) {
            // Only web lists are fetched here. Local ones are read in readKept or by the next
            // tick.
            if (isWebAddress(e->source.playlist.trimmed()))
                fetchList(*e);
        }
        fetchGuides();
    }

    // The copies of guides no list names any more go, like the lists' own.
    void forgetUnusedGuides()
    {
        // Guides of disabled lists count as used too, so switching a list off keeps its guide
        // copies.
        QSet<QString> used;
        for (const auto& e : entries) {
            for (const QString& address : e->guideAddresses())
                used.insert(address);
        }
        guides.forgetAllBut(std::move(used));
    }

    void refresh(const QString& id)
    {
        for (const auto& e : entries) {
            // An empty id matches every list. fetchList itself skips disabled ones, and each
            // matching list's web guides are fetched with force.
            if (id.isEmpty() || e->source.id == id) {
                fetchList(*e);
                for (const QString& address : e->guideAddresses()) {
                    if (isWebAddress(address))
                        guides.fetch(address, true);
                }
            }
        }
    }

    void tick()
    {
        const qint64 now = steadyMs();
        // At least one minute; the default 720 minutes gives 43,200,000 ms.
        const qint64 interval = qint64(std::max(1, options.refreshMinutes)) * 60000;
        for (const auto& e : entries) {
            if (!e->source.enabled || e->fetch)
                continue;
            // A local list is read when its file changed or the interval passed. A web list is
            // fetched when it was never tried or the interval passed.
            if (!isWebAddress(e->source.playlist.trimmed())) {
                if (listreading::fileChanged(*e) || now - e->lastTryMs >= interval)
                    fetchList(*e);
            } else if (e->lastTryMs < 0 || now - e->lastTryMs >= interval) {
                fetchList(*e);
            }
        }
        fetchGuides();
        // Guides a server without lists asked for.
        guides.fetchAsked();
    }

    Options options;
    std::unique_ptr<QTemporaryDir> scratch;
    ListCache cache;
    // On the lists thread only.
    GuideCopies guides;
    QNetworkAccessManager* network = nullptr;
    QTimer* timer = nullptr;
    std::vector<std::unique_ptr<Entry>> entries;
    QList<ListNote> shownNotes;
    // For any thread.
    mutable QMutex statusMutex;
    QHash<QString, ListStatus> statusById;
    // The ids in the order last given to setLists, kept under statusMutex; statuses() returns
    // statuses in this order.
    QStringList order;
    // Last: it stops first, while everything its objects use is still there.
    ListThread thread;
};

ListManager::ListManager(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

ListManager::~ListManager() = default;

void ListManager::setLists(const QList<ListSource>& lists, bool wait)
{
    {
        // Recorded at once on the caller's thread, so statuses() follows the new order even before
        // the lists thread has taken the lists.
        QMutexLocker lock(&d->statusMutex);
        d->order.clear();
        for (const auto& l : lists)
            d->order << l.id;
    }
    d->thread.run([this, lists] { d->setLists(lists); }, wait);
}

void ListManager::refresh(const QString& id)
{
    d->thread.run([this, id] { d->refresh(id); });
}

QList<ListStatus> ListManager::statuses() const
{
    QMutexLocker lock(&d->statusMutex);
    QList<ListStatus> out;
    for (const QString& id : d->order) {
        const auto it = d->statusById.constFind(id);
        // Ids with no status yet are left out.
        if (it != d->statusById.constEnd())
            out << *it;
    }
    return out;
}

QString ListManager::webGuideCopy(const QString& address)
{
    bool ask = false;
    // copyFor answers on the caller's thread. A fetch it asks for is started on the lists thread.
    const QString copy = d->guides.copyFor(address, &ask);
    if (ask)
        d->thread.run([this, address] { d->guides.ask(address); });
    return copy;
}

} // namespace zavrek::server
