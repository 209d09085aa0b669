#include "routes/hostcheck.h"

#include <QHostAddress>

namespace zavrek::server::routes {

namespace {

// "name", "name:port", "[v6]", "[v6]:port" -> (lower-case name without brackets,
// port; 80 when none is given). Port -1 when the value is malformed.
QPair<QString, int> splitHost(const QString& value)
{
    QString host = value.trimmed().toLower();
    int port = 80;
    QString portText;
    if (host.startsWith(u'[')) {
        const auto close = host.indexOf(u']');
        if (close < 0)
            return {host, -1};
        portText = host.mid(close + 1);
        host = host.mid(1, close - 1);
        if (!portText.isEmpty() && !portText.startsWith(u':'))
            return {host, -1};
        portText = portText.mid(1);
    } else {
        const auto colon = host.lastIndexOf(u':');
        if (colon >= 0) {
            portText = host.mid(colon + 1);
            host = host.left(colon);
        }
    }
    if (!portText.isEmpty() || value.trimmed().endsWith(u':')) {
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return {host, -1};
    }
    if (host.endsWith(u'.'))
        host.chop(1);
    return {host, port};
}

bool sameAddress(const QString& name, const QString& address)
{
    const QHostAddress a(name);
    return !a.isNull() && a.isEqual(QHostAddress(address), QHostAddress::ConvertV4MappedToIPv4);
}

} // namespace

HostCheck::HostCheck(const QStringList& publicHosts, const QString& listenAddress,
                     const std::function<void(const QString&)>& log)
    : m_listenAddress(listenAddress)
{
    for (const QString& entry : publicHosts) {
        for (const QString& one : entry.split(u',', Qt::SkipEmptyParts)) {
            const auto parsed = splitHost(one);
            if (parsed.second < 0 || parsed.first.isEmpty())
                log(QStringLiteral("public host %1: not NAME or NAME:PORT; ignored")
                        .arg(one.left(100)));
            else
                m_publicHosts << parsed;
        }
    }
}

bool HostCheck::allows(const http::Request& req) const
{
    if (!req.hasHeader("Host"))
        return true; // HTTP/1.0 may leave it out; HTTP/1.1 without one is refused before
    const auto [host, hostPort] = splitHost(QString::fromUtf8(req.header("Host")));
    if (hostPort < 0 || host.isEmpty())
        return false;
    for (const auto& [name, namePort] : m_publicHosts) {
        if (name == host && namePort == hostPort)
            return true;
    }
    // The address the connection came in on (the listening one, or the machine's
    // own when listening on all of them), with the port.
    if (hostPort != req.localPort)
        return false;
    if (sameAddress(host, req.localAddress) || sameAddress(host, m_listenAddress))
        return true;
    // On loopback, the usual names of loopback.
    if (QHostAddress(req.localAddress).isLoopback())
        return host == QLatin1String("localhost") ||
               sameAddress(host, QStringLiteral("127.0.0.1")) ||
               sameAddress(host, QStringLiteral("::1"));
    return false;
}

} // namespace zavrek::server::routes
