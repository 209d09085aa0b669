/*
 * Helpers the list manager uses for reading lists outside a fetch: a steady clock for retry
 * timing, gzip inflating, loading a web list's kept copy at start, and reading a local list file.
 * readLocal records the file's time and size. fileChanged later compares them to decide whether to
 * read the file again.
 */
#include "weblists/listreading.h"

#include "content/gunzip.h"
#include "content/playlist.h"
#include "weblists/listcache.h"
#include "weblists/listchannels.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace zavrek::server::listreading {

// Milliseconds of the steady clock, so intervals measured against ListEntry::lastTryMs do not jump
// when the wall clock is set.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Bytes that are not gzip pass through with `ok` true. Gzip is inflated up to `maxBytes`, and an
// empty result counts as broken.
QByteArray gunzipList(const QByteArray& bytes, qint64 maxBytes, bool* ok)
{
    *ok = true;
    if (!Gunzip::isGzip(bytes))
        return bytes;
    const QByteArray out = Gunzip::inflateAll(bytes, maxBytes);
    *ok = !out.isEmpty();
    return out;
}

void readKept(ListEntry& e, const ListCache& cache, qint64 maxBytes, const ListEntry::Log& log)
{
    const QString address = e.source.playlist.trimmed();
    if (!isWebAddress(address)) {
        readLocal(e, log);
        return;
    }
    // A web list's copy is used only if its metadata names this very address and has a valid fetch
    // time.
    bool ok = false;
    const QString copy = cache.listFile(e.source.id);
    const auto meta = cache.readMeta(copy, address, &ok);
    if (!ok)
        return;
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        return;
    bool inflated = false;
    const QByteArray raw = file.read(maxBytes + 1);
    const QByteArray bytes = gunzipList(raw, maxBytes, &inflated);
    if (inflated && takeChannels(e, Playlist::parse(bytes), address, log)) {
        // The digest is over the bytes as stored, gzip or not. These are the same bytes that
        // fetched() hashes as r.body, so the next identical answer is seen as unchanged.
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

// A missing file is recorded as an invalid time and size -1. A file that disappears counts as
// changed; one that stays missing does not.
bool fileChanged(const ListEntry& e)
{
    const QFileInfo info(e.source.playlist.trimmed());
    return (info.exists() ? info.lastModified() : QDateTime()) != e.fileStamp ||
           (info.exists() ? info.size() : -1) != e.fileSize;
}

bool readLocal(ListEntry& e, const ListEntry::Log& log, const BeforeRead& beforeRead)
{
    // The copy is the file as it was when the read began: a change written
    // meanwhile is not in it, and its time must not claim so.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const QString path = e.source.playlist.trimmed();
    const QFileInfo info(path);
    // Recorded even when the read then fails, so an unchanged broken file is not read again on
    // every tick. The refresh interval still retries it.
    e.fileStamp = info.exists() ? info.lastModified() : QDateTime();
    e.fileSize = info.exists() ? info.size() : -1;
    e.lastTryMs = steadyMs();
    if (beforeRead)
        beforeRead(e.source.id);
    const auto result = Playlist::load(path);
    // The absolute path is the origin, so relative entries and guides resolve next to the file. On
    // failure, the channels shown stay as they were.
    if (!result.usable || !takeChannels(e, result, info.absoluteFilePath(), log)) {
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

} // namespace zavrek::server::listreading
