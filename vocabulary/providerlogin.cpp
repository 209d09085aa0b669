#include "vocabulary/providerlogin.h"

#include <QUrl>

namespace zavrek {

ProviderAddresses providerAddresses(const QString& server, const QString& user,
                                    const QString& password)
{
    QString base = server.trimmed();
    // Panels are handed out as "host:port" just as often as with the scheme.
    if (!base.contains(QLatin1String("://")))
        base.prepend(QStringLiteral("http://"));
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // A folder the panel lives under stays; a trailing slash or a page name
    // someone copied along does not.
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1String(".php")))
        path = path.left(path.lastIndexOf(u'/') + 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    QUrl root = url;
    root.setPath(QString());
    const QString prefix = root.toString(QUrl::FullyEncoded) + path;
    const QString credentials = QStringLiteral("username=%1&password=%2")
                                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(user)),
                                         QString::fromLatin1(QUrl::toPercentEncoding(password)));
    return {prefix + QStringLiteral("/get.php?") + credentials +
                QStringLiteral("&type=m3u_plus&output=ts"),
            prefix + QStringLiteral("/xmltv.php?") + credentials};
}

} // namespace zavrek
