#include "lists/channelid.h"

#include "content/playlist.h"

#include <QCryptographicHash>

namespace zavrek::server {

QString listChannelId(const QString& listId, const QString& tvgId, const QString& address)
{
    QString list = Playlist::makeId(listId).remove(u'.');
    if (list.isEmpty())
        list = QStringLiteral("liste");
    const QString tvg = Playlist::makeId(tvgId);
    if (!tvg.isEmpty())
        return list + u'.' + tvg;
    // Ten hex digits: a collision among a list's 100,000 addresses is a chance in
    // ten million, and even then the second entry only gets a suffix.
    const QByteArray hash =
        QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha1);
    return list + QStringLiteral(".u") + QString::fromLatin1(hash.toHex().left(10));
}

} // namespace zavrek::server
