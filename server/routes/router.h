#pragma once

#include "http/request.h"
#include "http/response.h"
#include "routes/context.h"
#include "routes/convertroute.h"
#include "routes/fileroutes.h"
#include "routes/hostcheck.h"
#include "routes/pageroutes.h"
#include "routes/relayroute.h"

#include <QHash>
#include <QList>
#include <QString>

namespace zavrek::server::routes {

// Answers every request: the Host check first, then who may ask (AccessGate), then
// the route of its address.
class Router final
{
public:
    Router(Context& context, HostCheck hostCheck);
    Q_DISABLE_COPY_MOVE(Router)

    void handle(const http::Request& req, http::Response& res);
    // Requests that wait for another host and must have a thread of their own.
    static bool needsOwnThread(const http::Request& req)
    {
        return RelayRoute::isRelay(req) || ConvertRoute::isConvert(req);
    }

    QList<RecommendationRecord> recommendations() const { return m_pages.recommendations(); }

    // "/watch?c=<id>": on to the channel's stream, where the player page finds it;
    // what an external player opens, with a one-use token.
    static bool isWatch(const http::Request& req) { return req.rawPath() == "/watch"; }

private:
    void route(const http::Request& req, http::Response& res);
    void watch(const http::Request& req, http::Response& res);
    // Whether the request asks for a part of that channel's stream: it names the
    // channel (relay and conversion addresses), or it is a file in the folder of a
    // channel of the data folder.
    bool namesChannel(const http::Request& req, const QString& id) const;

    Context& m_context;

    HostCheck m_hostCheck;
    FileRoutes m_files;
    RelayRoute m_relay;
    ConvertRoute m_convert;
    PageRoutes m_pages;
    // A folder's files by the start of their raw address; each is handed the rest of
    // the address, still encoded.
    using FolderHandler =
        std::function<void(const http::Request&, http::Response&, const QByteArray& rest)>;
    QList<QPair<QByteArray, FolderHandler>> m_folders;
    // The program's pages by their decoded, lower-case path.
    QHash<QString, Handler> m_pageTable;
};

} // namespace zavrek::server::routes
