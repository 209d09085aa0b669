/*
 * Keeps each list or guide copy as a file in one folder, with a small JSON file beside it that
 * holds where the copy came from, its HTTP validators and when it was fetched. File names come
 * from listFile or guideFile, bytes go through write, metadata through writeMeta and readMeta, and
 * remove drops a copy together with its metadata. An empty folder name makes every path empty.
 * prepare makes the folder and limits it to its owner before copies are written.
 */
#include "weblists/listcache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace zavrek::server {

namespace {

constexpr QFileDevice::Permissions userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The metadata of `copy` lives at the same path with .json appended, e.g. list-tv2.m3u.json.
QString metaFile(const QString& copy)
{
    return copy + QStringLiteral(".json");
}

} // namespace

ListCache::ListCache(QString folder) : m_folder(std::move(folder)) {}

bool ListCache::prepare(QString* error) const
{
    // No folder means no copies: there is nothing to make, and it is not a failure.
    if (m_folder.isEmpty())
        return true;
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot make the folder %1").arg(m_folder);
        return false;
    }
    if (!QFile::setPermissions(m_folder, userOnly | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot make the folder %1 the user's alone").arg(m_folder);
        return false;
    }
    return true;
}

// For id "tv-2" the name is list-tv2.m3u inside the folder. With no folder the result is empty,
// which readMeta and remove treat as no copy.
QString ListCache::listFile(const QString& listId) const
{
    // Ids are [a-z0-9]; anything else is left out rather than let into a path.
    QString safe;
    for (const QChar c : listId) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            safe += c;
    }
    return m_folder.isEmpty() ? QString()
                              : QDir(m_folder).filePath(QStringLiteral("list-%1.m3u").arg(safe));
}

QString ListCache::guideFile(const QString& address) const
{
    return m_folder.isEmpty()
               ? QString()
               : QDir(m_folder).filePath(
                     QStringLiteral("guide-%1.xmltv").arg(QString::fromLatin1(sourceKey(address))));
}

// The first 24 hex digits of SHA-256 over the trimmed address, so blanks around it do not change
// the key. It is used both in guide file names and as Meta::source.
QByteArray ListCache::sourceKey(const QString& address)
{
    return QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .left(24);
}

ListCache::Meta ListCache::readMeta(const QString& copy, const QString& address, bool* ok) const
{
    *ok = false;
    Meta meta;
    QFile file(metaFile(copy));
    if (copy.isEmpty() || !QFile::exists(copy) || !file.open(QIODevice::ReadOnly))
        return meta;
    // At most 64 KiB is read. A file that is not a JSON object yields empty fields and an invalid
    // time, so `ok` stays false.
    const QJsonObject o = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    meta.source = o.value(QLatin1String("source")).toString().toLatin1();
    meta.etag = o.value(QLatin1String("etag")).toString().toLatin1();
    meta.lastModified = o.value(QLatin1String("lastModified")).toString().toLatin1();
    meta.fetched =
        QDateTime::fromString(o.value(QLatin1String("fetched")).toString(), Qt::ISODateWithMs);
    *ok = meta.source == sourceKey(address) && meta.fetched.isValid();
    return meta;
}

bool ListCache::writeMeta(const QString& copy, const Meta& meta) const
{
    QJsonObject o;
    o.insert(QLatin1String("source"), QString::fromLatin1(meta.source));
    o.insert(QLatin1String("etag"), QString::fromLatin1(meta.etag));
    o.insert(QLatin1String("lastModified"), QString::fromLatin1(meta.lastModified));
    // Stored as UTC with milliseconds, the form readMeta parses back.
    o.insert(QLatin1String("fetched"), meta.fetched.toUTC().toString(Qt::ISODateWithMs));
    QString error;
    return write(metaFile(copy), QJsonDocument(o).toJson(QJsonDocument::Compact), &error);
}

bool ListCache::write(const QString& file, const QByteArray& bytes, QString* error) const
{
    QSaveFile out(file);
    // QSaveFile writes beside the target and renames on commit. If any step fails, the old file
    // stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    // Inside a folder only the user can enter, so the moment before this is no gap.
    QFile::setPermissions(file, userOnly);
    return true;
}

void ListCache::remove(const QString& copy) const
{
    if (copy.isEmpty())
        return;
    QFile::remove(copy);
    QFile::remove(metaFile(copy));
}

} // namespace zavrek::server
