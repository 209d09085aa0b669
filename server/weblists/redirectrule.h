#pragma once

#include <QHostAddress>
#include <QList>
#include <QUrl>

#include <functional>

namespace zavrek::server {

// Where a list or guide fetch may be sent on. A provider on the web must not
// turn the server into a client of this machine or of the user's network (a
// router's page, a service on loopback): a redirect from the web into loopback,
// private or link-local addresses is refused, by the same rule the relay keeps.
// A list that is itself on such an address is the user's own choice and may
// send its fetch anywhere there.
class RedirectRule
{
public:
    // The addresses of a host; a literal address is its own.
    using Resolve = std::function<QList<QHostAddress>(const QString& host)>;

    // The system's resolver.
    static QList<QHostAddress> resolve(const QString& host);

    // Whether a fetch of `origin` may follow a redirect to `target`.
    static bool allows(const QUrl& origin, const QUrl& target, const Resolve& resolve);
};

} // namespace zavrek::server
