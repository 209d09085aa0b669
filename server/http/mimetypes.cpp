#include "http/mimetypes.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace zavrek::server::http {

QByteArray mimeTypeForFile(const QString& path)
{
    // The types the player and its scripts go by, where the shared MIME database
    // answers otherwise (or without a charset): hls.js and mpegts.js are picked by
    // them, and the engine plays a media element's source by them.
    static const QHash<QString, QByteArray> player = {
        {QStringLiteral("m3u8"), "application/vnd.apple.mpegurl"},
        {QStringLiteral("m3u"), "audio/x-mpegurl"},
        {QStringLiteral("m4s"), "video/iso.segment"},
        {QStringLiteral("ts"), "video/mp2t"},
        {QStringLiteral("ogg"), "audio/ogg"},
        {QStringLiteral("opus"), "audio/ogg"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("weba"), "audio/webm"},
        {QStringLiteral("aac"), "audio/aac"},
        {QStringLiteral("flac"), "audio/flac"},
        {QStringLiteral("m4v"), "video/mp4"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("map"), "application/json"},
    };
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (const auto it = player.constFind(suffix); it != player.cend())
        return *it;
    static const QByteArray unknown = "application/octet-stream";
    if (suffix.isEmpty())
        return unknown;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString name = type.name();
    // Pictures and media only: a page, script or XML document from the data folder
    // would run in the server's own origin, beside the program's pages.
    if (type.isDefault() ||
        !(name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("audio/")) ||
          name.startsWith(QLatin1String("video/"))))
        return unknown;
    return name.toLatin1();
}

} // namespace zavrek::server::http
