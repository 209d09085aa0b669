#pragma once

#include "http/request.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace zavrek::server::routes {

// Whether a request names this server in its Host header, so that a page of
// another site cannot reach the server under a name of its own (DNS rebinding).
class HostCheck final
{
public:
    // `publicHosts`: "name" or "name:port" (80 when none), or comma lists of them;
    // malformed ones are logged and left out.
    HostCheck(const QStringList& publicHosts, const QString& listenAddress,
              const std::function<void(const QString&)>& log);

    bool allows(const http::Request& req) const;

private:
    // (lower-case name, port)
    QList<QPair<QString, int>> m_publicHosts;
    QString m_listenAddress;
};

} // namespace zavrek::server::routes
