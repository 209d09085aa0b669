/*
 * Turns free text into channel ids, and builds each list entry's stable id from its list id and
 * either its tvg-id or a hash of its address.
 */
#include "vocabulary/channelid.h"

#include <QCryptographicHash>
#include <QHash>

namespace zavrek {

QString makeChannelId(const QString& text, int maxLength)
{
    static const QHash<QChar, QChar> fold = {{u'ç', u'c'}, {u'ğ', u'g'}, {u'ı', u'i'}, {u'ö', u'o'},
                                             {u'ş', u's'}, {u'ü', u'u'}, {u'â', u'a'}, {u'î', u'i'},
                                             {u'û', u'u'}, {u'Ç', u'c'}, {u'Ğ', u'g'}, {u'İ', u'i'},
                                             {u'Ö', u'o'}, {u'Ş', u's'}, {u'Ü', u'u'}};
    QString id;
    for (QChar c : text) {
        // Characters not in the table are only lower-cased.
        c = fold.value(c, c.toLower());
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                        c == u'_' || c == u'-';
        // A run of unwanted characters becomes one '-': "TRT  1!" gives "trt-1-" here, and "trt-1"
        // after trimming.
        if (ok)
            id += c;
        else if (!id.endsWith(u'-'))
            id += u'-';
        // The length is checked after appending, so the trimming below can leave fewer than
        // maxLength characters.
        if (id.size() >= maxLength)
            break;
    }
    while (id.startsWith(u'-') || id.startsWith(u'.'))
        id.remove(0, 1);
    while (id.endsWith(u'-') || id.endsWith(u'.'))
        id.chop(1);
    return id;
}

QString listChannelId(const QString& listId, const QString& tvgId, const QString& address)
{
    // Dots are dropped from the list part, so the first '.' of the id always ends it.
    QString list = makeChannelId(listId).remove(u'.');
    if (list.isEmpty())
        list = QStringLiteral("liste");
    const QString tvg = makeChannelId(tvgId);
    if (!tvg.isEmpty())
        return list + u'.' + tvg;
    // Ten hex digits: a collision among a list's 100,000 addresses is a chance in
    // ten million, and even then the second entry only gets a suffix.
    const QByteArray hash =
        QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha1);
    // The same address, ignoring surrounding whitespace, always gives the same ten-digit suffix.
    return list + QStringLiteral(".u") + QString::fromLatin1(hash.toHex().left(10));
}

} // namespace zavrek
