#include "weblists/redirectrule.h"

#include "relay/relay.h"

#include <QHostInfo>

namespace zavrek::server {

namespace {

// Whether the relay would connect to every one of `addresses` for `url`, for a
// channel whose list names `listed`.
bool relayWould(const QUrl& url, const QUrl& listed, const QList<QHostAddress>& addresses)
{
    Channel channel;
    channel.url = listed.toString();
    for (const QHostAddress& address : addresses) {
        QUrl literal = url;
        literal.setHost(address.toString());
        if (!Relay::allowedAddress(channel, literal))
            return false;
    }
    return true;
}

} // namespace

QList<QHostAddress> RedirectRule::resolve(const QString& host)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    return QHostInfo::fromName(host).addresses();
}

bool RedirectRule::allows(const QUrl& origin, const QUrl& target, const Resolve& resolve)
{
    const QList<QHostAddress> from = resolve(origin.host());
    if (!from.isEmpty() && !relayWould(origin, QUrl(), from))
        return true;
    const QList<QHostAddress> to = resolve(target.host());
    return !to.isEmpty() && relayWould(target, origin, to);
}

} // namespace zavrek::server
