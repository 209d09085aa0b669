/*
 * Builds and checks the relay's addresses and decides where the relay may connect. A channel
 * address carries an HMAC signature of route and channel id. A handle seals a provider URL with
 * AES-256-GCM, under a key derived from the same secret, with the channel id as associated data,
 * so it opens only for that channel. allowedAddress() and isPrivate() refuse hosts that resolve to
 * local or private networks. request() pins the connection to the checked address, and
 * rewritePlaylist() turns every address in an HLS playlist into a handle.
 */
#include "relay/relay.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/evp.h>

#include <memory>

namespace zavrek::server {

namespace {

// A handle is the nonce, then the encrypted URL, then the tag: 12 + length + 16 bytes.
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
// A provider's address longer than this is no address a playlist needs.
constexpr qsizetype maxTarget = 4096;

QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

Relay::Relay(const QByteArray& key) : m_key(key)
{
    // Without a key a random one is made, so addresses signed or sealed by another instance do not
    // verify here.
    if (m_key.isEmpty()) {
        m_key.resize(32);
        QRandomGenerator::system()->generate(m_key.begin(), m_key.end());
    }
    // Signatures and handles each have a key of their own, both made of the one.
    m_sealKey = hmac(m_key, "zavrek relay handles");
}

QByteArray Relay::signature(const QString& route, const QString& channelId) const
{
    // HMAC-SHA256 over route, newline and channel id, as 64 hex digits cut to the first 40.
    return hmac(m_key, (route + u'\n' + channelId).toUtf8()).toHex().left(40);
}

QString Relay::channelAddress(const QString& channelId, const QString& route) const
{
    return route + QStringLiteral("?c=%1&s=%2")
                       .arg(QString::fromUtf8(QUrl::toPercentEncoding(channelId)),
                            QString::fromLatin1(signature(route, channelId)));
}

bool Relay::verify(const QString& route, const QString& channelId, const QString& signature) const
{
    const QByteArray expected = this->signature(route, channelId);
    const QByteArray given = signature.toLatin1();
    if (given.size() != expected.size())
        return false;
    // Every byte is compared, so the time taken does not depend on where the first difference
    // lies.
    int diff = 0;
    for (int i = 0; i < given.size(); ++i)
        diff |= given[i] ^ expected[i];
    return diff == 0;
}

QString Relay::handleAddress(const QString& channelId, const QUrl& target) const
{
    const QByteArray plain = target.toEncoded();
    const QByteArray bound = channelId.toUtf8();
    // The same address gives the same handle at every reload of a playlist; the
    // nonce repeats only with the very same address and channel.
    const QByteArray nonce = hmac(m_sealKey, bound + '\n' + plain).left(nonceSize);
    // GCM output is as long as the URL, so the tag is written right after it at out +
    // plain.size().
    QByteArray sealed(nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0, total = 0;
    auto* out = reinterpret_cast<unsigned char*>(sealed.data() + nonceSize);
    // The channel id goes in with a null output buffer as associated data: it is authenticated but
    // not encrypted.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(m_sealKey.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(bound.constData()),
                          int(bound.size())) &&
        EVP_EncryptUpdate(ctx.get(), out, &n,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) &&
        (total = n, EVP_EncryptFinal_ex(ctx.get(), out + total, &n)) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plain.size());
    if (!ok)
        return {};
    // The nonce fills the 12 bytes left free at the front. Base64url without padding needs no
    // escaping in the query.
    sealed.replace(0, nonceSize, nonce);
    return QStringLiteral("/relay?c=%1&h=%2")
        .arg(QString::fromUtf8(QUrl::toPercentEncoding(channelId)),
             QString::fromLatin1(
                 sealed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

std::optional<QUrl> Relay::openHandle(const QString& channelId, const QString& handle) const
{
    const auto decoded = QByteArray::fromBase64Encoding(
        handle.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Anything that is not strict base64url, or that has no URL bytes or more than 4096 of them,
    // is refused before decryption.
    if (!decoded || decoded.decoded.size() <= nonceSize + tagSize ||
        decoded.decoded.size() > nonceSize + tagSize + maxTarget)
        return std::nullopt;
    const QByteArray& sealed = decoded.decoded;
    const QByteArray bound = channelId.toUtf8();
    const qsizetype length = sealed.size() - nonceSize - tagSize;
    QByteArray plain(length, Qt::Uninitialized);
    QByteArray tag = sealed.right(tagSize);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(m_sealKey.constData()),
                           reinterpret_cast<const unsigned char*>(sealed.constData())) &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(bound.constData()),
                          int(bound.size())) &&
        EVP_DecryptUpdate(ctx.get(), out, &n,
                          reinterpret_cast<const unsigned char*>(sealed.constData() + nonceSize),
                          int(length)) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) &&
        EVP_DecryptFinal_ex(ctx.get(), out + n, &n) > 0;
    // The final step fails when the tag does not match, whether the bytes or the channel id
    // differ.
    if (!ok)
        return std::nullopt;
    const QUrl target = QUrl::fromEncoded(plain, QUrl::StrictMode);
    if (!target.isValid())
        return std::nullopt;
    return target;
}

bool Relay::isPrivate(QHostAddress a)
{
    static const QList<QPair<QHostAddress, int>> privateRanges = {
        QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
        QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("198.18.0.0/15"))};
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok); // also unwraps ::ffff:a.b.c.d
    if (ok)
        a = QHostAddress(v4);
    // The unspecified IPv6 address counts as private; the list above adds further IPv4 ranges.
    if (a.isLoopback() || a.isLinkLocal() || a.isNull() || a.isMulticast() || a.isBroadcast() ||
        a.isUniqueLocalUnicast() || a == QHostAddress(QHostAddress::AnyIPv6))
        return true;
    for (const auto& range : privateRanges) {
        if (a.isInSubnet(range))
            return true;
    }
    return false;
}

std::optional<QHostAddress> Relay::allowedAddress(const Channel& channel, const QUrl& target)
{
    const QString scheme = target.scheme().toLower();
    // Only http(s) with a host can pass. The channel's own host gets a null address, which
    // request() treats as no pinning.
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    // The playlist named this host for the channel: the operator's choice.
    if (target.host().compare(QUrl(channel.url).host(), Qt::CaseInsensitive) == 0)
        return QHostAddress();
    QList<QHostAddress> addresses;
    QHostAddress literal;
    // A literal IP is checked as it stands. A name is resolved here, blocking the calling thread,
    // and a name that does not resolve is refused.
    const bool isLiteral = literal.setAddress(target.host());
    if (isLiteral)
        addresses << literal;
    else
        addresses = QHostInfo::fromName(target.host()).addresses();
    if (addresses.isEmpty())
        return std::nullopt;
    std::optional<QHostAddress> chosen;
    for (QHostAddress a : addresses) {
        if (isPrivate(a))
            return std::nullopt;
        bool ok = false;
        const quint32 v4 = a.toIPv4Address(&ok);
        if (ok)
            a = QHostAddress(v4);
        // IPv4 first: a host without an IPv6 route is common, the reverse is not.
        if (!chosen || (ok && chosen->protocol() != QAbstractSocket::IPv4Protocol))
            chosen = a;
    }
    // A literal returns a null address because its URL already names the checked address.
    return isLiteral ? QHostAddress() : *chosen;
}

QNetworkRequest Relay::request(const QUrl& target, const QHostAddress& address)
{
    QNetworkRequest request;
    if (address.isNull()) {
        request.setUrl(target);
        return request;
    }
    // The host becomes the checked IP, so Qt connects there without resolving again. The Host
    // header keeps name and port, and TLS still verifies the certificate against the name.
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
    // URI="..." attributes in tags point at further content, so they are sealed like plain address
    // lines.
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
                const QString relay = handleAddress(channelId, base.resolved(QUrl(m.captured(1))));
                rewritten.replace(m.capturedStart(1), m.capturedLength(1), relay);
                // The search resumes after the inserted handle and its closing quote, so a handle
                // is never matched again.
                from = m.capturedStart(1) + relay.size() + 1;
            }
            out << rewritten;
            continue;
        }
        // Every other non-empty line is an address, resolved against the playlist's own URL before
        // sealing. Empty lines are kept, and line breaks come out as single newlines.
        out << handleAddress(channelId, base.resolved(QUrl(line)));
    }
    return out.join(u'\n');
}

} // namespace zavrek::server
