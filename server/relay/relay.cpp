#include "relay/relay.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace zavrek::server {

Relay::Relay(const QByteArray& key) : m_key(key)
{
    if (!m_key.isEmpty())
        return;
    m_key.resize(32);
    QRandomGenerator::system()->generate(m_key.begin(), m_key.end());
}

QByteArray Relay::signature(const QString& channelId, const QString& target) const
{
    return QMessageAuthenticationCode::hash((channelId + u'\n' + target).toUtf8(), m_key,
                                            QCryptographicHash::Sha256)
        .toHex()
        .left(40);
}

QString Relay::address(const QString& channelId, const QUrl& target, const QString& path) const
{
    const QString t = target.toString(QUrl::FullyEncoded);
    return path + QStringLiteral("?c=%1&u=%2&s=%3")
                      .arg(QString::fromUtf8(QUrl::toPercentEncoding(channelId)),
                           QString::fromUtf8(QUrl::toPercentEncoding(t)),
                           QString::fromLatin1(signature(channelId, t)));
}

bool Relay::verify(const QString& channelId, const QString& target, const QString& signature) const
{
    const QByteArray expected = this->signature(channelId, target);
    const QByteArray given = signature.toLatin1();
    if (given.size() != expected.size())
        return false;
    int diff = 0;
    for (int i = 0; i < given.size(); ++i)
        diff |= given[i] ^ expected[i];
    return diff == 0;
}

std::optional<QHostAddress> Relay::allowedAddress(const Channel& channel, const QUrl& target)
{
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    // The playlist named this host for the channel: the operator's choice.
    if (target.host().compare(QUrl(channel.url).host(), Qt::CaseInsensitive) == 0)
        return QHostAddress();
    QList<QHostAddress> addresses;
    QHostAddress literal;
    const bool isLiteral = literal.setAddress(target.host());
    if (isLiteral)
        addresses << literal;
    else
        addresses = QHostInfo::fromName(target.host()).addresses();
    if (addresses.isEmpty())
        return std::nullopt;
    static const QList<QPair<QHostAddress, int>> privateRanges = {
        QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("198.18.0.0/15"))};
    std::optional<QHostAddress> chosen;
    for (QHostAddress a : addresses) {
        bool ok = false;
        const quint32 v4 = a.toIPv4Address(&ok); // also unwraps ::ffff:a.b.c.d
        if (ok)
            a = QHostAddress(v4);
        if (a.isLoopback() || a.isLinkLocal() || a.isNull() || a.isMulticast() || a.isBroadcast() ||
            a.isUniqueLocalUnicast() || a == QHostAddress(QHostAddress::AnyIPv6))
            return std::nullopt;
        for (const auto& range : privateRanges) {
            if (a.isInSubnet(range))
                return std::nullopt;
        }
        // IPv4 first: a host without an IPv6 route is common, the reverse is not.
        if (!chosen || (ok && chosen->protocol() != QAbstractSocket::IPv4Protocol))
            chosen = a;
    }
    return isLiteral ? QHostAddress() : *chosen;
}

QNetworkRequest Relay::request(const QUrl& target, const QHostAddress& address)
{
    QNetworkRequest request;
    if (address.isNull()) {
        request.setUrl(target);
        return request;
    }
    QUrl pinned = target;
    pinned.setHost(address.toString());
    request.setUrl(pinned);
    request.setRawHeader("Host",
                         target.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toUtf8());
    request.setPeerVerifyName(target.host());
    return request;
}

QString Relay::rewritePlaylist(const QString& text, const QUrl& base,
                               const QString& channelId) const
{
    static const QRegularExpression uriAttribute(QStringLiteral("URI=\"([^\"]*)\""));
    QStringList out;
    const auto lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            out << line;
            continue;
        }
        if (line.startsWith(u'#')) {
            QString rewritten = line;
            qsizetype from = 0;
            for (;;) {
                const auto m = uriAttribute.match(rewritten, from);
                if (!m.hasMatch())
                    break;
                const QString relay = address(channelId, base.resolved(QUrl(m.captured(1))));
                rewritten.replace(m.capturedStart(1), m.capturedLength(1), relay);
                from = m.capturedStart(1) + relay.size() + 1;
            }
            out << rewritten;
            continue;
        }
        out << address(channelId, base.resolved(QUrl(line)));
    }
    return out.join(u'\n');
}

} // namespace zavrek::server
