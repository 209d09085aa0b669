/*
 * Checks, percent-encodes and completes addresses for the outside browser; the first two parse the
 * same way, after trimming and with Qt's tolerant parser.
 */
#include "panes/externalbrowser.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
QUrl parsed(const QString& url)
{
    return QUrl(url.trimmed(), QUrl::TolerantMode);
}
} // namespace

bool ExternalBrowser::isOpenable(const QString& url)
{
    const QUrl u = parsed(url);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString ExternalBrowser::encoded(const QString& url)
{
    return QString::fromLatin1(parsed(url).toEncoded());
}

QString ExternalBrowser::withWebScheme(const QString& link)
{
    // A scheme is letters, digits, "+", "-" or "." before the first ":"; a host
    // name with a port ("www.example.com:8080") is not one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
    static const QRegularExpression host(
        QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:\\d+)?([/?#].*)?$"));
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty() || scheme.match(trimmed).hasMatch() || !host.match(trimmed).hasMatch())
        return link;
    return QStringLiteral("http://") + trimmed;
}
