#include "routes/fileroutes.h"

#include "content/assets.h"
#include "http/mimetypes.h"
#include "routes/replies.h"

#include <QFileInfo>
#include <QUrl>

namespace zavrek::server::routes {

void FileRoutes::serveData(const http::Request&, http::Response& res, const QByteArray& rest)
{
    if (!serveFile(m_context.settings.dataDir, QString::fromUtf8(rest), res))
        sendHtml(res, pages::notFound(), 404);
}

void FileRoutes::serveVendor(const http::Request&, http::Response& res, const QByteArray& rest)
{
    if (!serveFile(m_context.settings.vendorDir, QString::fromUtf8(rest), res))
        sendHtml(res, pages::notFound(), 404);
}

void FileRoutes::serveAsset(const http::Request& req, http::Response& res, const QByteArray& rest)
{
    const assets::Asset* asset = assets::find(QString::fromUtf8(rest));
    if (!asset) {
        sendHtml(res, pages::notFound(), 404);
        return;
    }
    sendTagged(req, res, asset->etag, asset->body, asset->contentType,
               {{"X-Content-Type-Options", "nosniff"}});
}

QString FileRoutes::fileInside(const QString& root, const QString& rawRelative,
                               QString* relativeOut)
{
    // Encoded slashes, backslashes and NULs never name a file of ours; refuse them
    // before decoding so they cannot turn into separators afterwards.
    const QString lowered = rawRelative.toLower();
    if (root.isEmpty() || lowered.contains(QLatin1String("%2f")) ||
        lowered.contains(QLatin1String("%5c")) || lowered.contains(QLatin1String("%00")) ||
        rawRelative.contains(u'\\'))
        return {};
    const QString relative = QUrl::fromPercentEncoding(rawRelative.toUtf8());
    if (relative.isEmpty() || relative.contains(u'\\') || relative.contains(QChar(0)))
        return {};
    // Dot-named files and folders ("..", ".git", ".htpasswd") are never served.
    for (const auto& part : relative.split(u'/')) {
        if (part.isEmpty() || part.startsWith(u'.'))
            return {};
    }
    if (relativeOut)
        *relativeOut = relative;
    const QString rootCanonical = QFileInfo(root).canonicalFilePath();
    if (rootCanonical.isEmpty())
        return {};
    // The canonical path resolves symlinks: one that points out of the folder fails here.
    const QFileInfo info(rootCanonical + u'/' + relative);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(rootCanonical + u'/') ||
        !QFileInfo(canonical).isFile())
        return {};
    // A link inside the folder may still lead into a dot-named part of it.
    for (const auto& part : canonical.mid(rootCanonical.size() + 1).split(u'/')) {
        if (part.startsWith(u'.'))
            return {};
    }
    return canonical;
}

bool FileRoutes::serveFile(const QString& root, const QString& rawRelative, http::Response& res)
{
    QString relative;
    const QString canonical = fileInside(root, rawRelative, &relative);
    if (m_context.isPrivateFile(canonical))
        return false;
    if (canonical.isEmpty()) {
        // A ".live" name without a file of its own: the endless form of its source.
        return root == m_context.settings.dataDir && m_streams.serve(relative, res);
    }

    // The status stays unset: the transport cuts the file to the range asked for
    // (206), or answers 416 when nothing of it can be sent.
    res.setHeader("Accept-Ranges", "bytes");
    res.setHeader("Cache-Control", "no-cache");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setFile(canonical, http::mimeTypeForFile(canonical));
    return true;
}

} // namespace zavrek::server::routes
