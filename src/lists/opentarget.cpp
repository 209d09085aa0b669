/*
 * Decides how to treat something opened from outside. normalise() makes an absolute path or leaves
 * an address as given, and isClean() rejects locations holding control characters. classify()
 * reads the first bytes and the content type to tell a channel list from one stream, and
 * displayName() picks the title the opened-addresses list shows.
 */
#include "lists/opentarget.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString OpenTarget::normalise(const QString& argument, const QString& workingFolder)
{
    // Trimmed first so that spaces around a command-line argument do not end up in the path.
    const QString text = argument.trimmed();
    const QUrl url(text);
    if (url.isLocalFile())
        return QFileInfo(url.toLocalFile()).absoluteFilePath();
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) // "C:" is no scheme
        return text;
    // Anything else is a path taken from the working folder, for example "a.m3u" in "/srv" gives
    // "/srv/a.m3u".
    return QFileInfo(QDir(workingFolder), text).absoluteFilePath();
}

bool OpenTarget::isClean(const QString& location)
{
    for (const QChar c : location) {
        const char16_t u = c.unicode();
        // Tab (0x09) lies below 0x20 and is refused as well; printable non-ASCII text passes.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}

QString OpenTarget::uncleanText()
{
    return QStringLiteral("the address holds a line break or another control character; "
                          "it was not opened");
}

OpenTarget::Kind OpenTarget::classify(const QByteArray& head, const QString& contentType,
                                      const QString& location)
{
    QByteArray text = head;
    // A UTF-8 byte order mark is dropped, so a file saved with one still starts with "#EXTM3U".
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text = text.trimmed();
    // Only the media type counts: "Text/HTML; charset=utf-8" becomes "text/html".
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();

    if (text.startsWith("#EXTM3U") || text.startsWith("#EXTINF")) {
        // A master or media playlist of HLS describes one stream; channel lists
        // have none of its tags.
        return text.contains("#EXT-X-") ? Kind::SingleStream : Kind::ChannelList;
    }
    // Pages and JSON are ruled out before the content type is looked at, so HTML sent as "video/…"
    // is still Unusable.
    const QByteArray lower = text.left(512).toLower();
    if (lower.startsWith("<!doctype") || lower.startsWith("<html") || lower.startsWith("{") ||
        lower.startsWith("<?xml") || type == QLatin1String("text/html") ||
        type == QLatin1String("application/json"))
        return Kind::Unusable;
    if (type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("audio/")) ||
        type == QLatin1String("application/octet-stream") || type == QLatin1String("video/mp2t"))
        return Kind::SingleStream;
    // A plain list of addresses without "#EXTM3U" is still a channel list.
    if (!text.isEmpty() && (text.startsWith("http://") || text.startsWith("https://")) &&
        !text.contains('\0'))
        return Kind::ChannelList;
    // Media files: a container's first bytes are not text.
    if (!text.isEmpty()) {
        // Only bytes below 9 or DEL count. Plain UTF-8 text without such bytes that does not start
        // with an address falls through to Unusable.
        int control = 0;
        for (char c : text.left(512))
            if (static_cast<unsigned char>(c) < 9 || c == 0x7f)
                ++control;
        if (control > 0)
            return Kind::SingleStream;
    }
    // Nothing to go by but the name (an address that did not answer yet).
    const QString path = QUrl(location).path().toLower() + location.toLower();
    // The name decides only when neither content nor a type came.
    if (text.isEmpty() && type.isEmpty()) {
        if (path.endsWith(QLatin1String(".m3u")) || location.contains(QLatin1String("get.php")))
            return Kind::ChannelList;
        return Kind::SingleStream;
    }
    return Kind::Unusable;
}

QString OpenTarget::displayName(const QString& location)
{
    const QUrl url(location);
    if (!url.isLocalFile() && !url.scheme().isEmpty() && url.scheme().size() > 1) {
        const QString file = url.fileName();
        return file.isEmpty() ? url.host() : url.host() + QStringLiteral(" ") + file;
    }
    // Local files and plain paths show only their last path component.
    return QFileInfo(url.isLocalFile() ? url.toLocalFile() : location).fileName();
}
