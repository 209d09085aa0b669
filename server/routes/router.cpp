#include "routes/router.h"

#include "routes/replies.h"

namespace zavrek::server::routes {

Router::Router(Context& context, HostCheck hostCheck)
    : m_hostCheck(std::move(hostCheck)), m_files(context), m_relay(context), m_convert(context),
      m_pages(context, m_relay, m_convert)
{
    using namespace std::placeholders;
    m_folders = {
        {"/data/", std::bind(&FileRoutes::serveData, &m_files, _1, _2, _3)},
        {"/assets/", std::bind(&FileRoutes::serveAsset, &m_files, _1, _2, _3)},
        {"/vendor/", std::bind(&FileRoutes::serveVendor, &m_files, _1, _2, _3)},
    };
    m_pageTable = m_pages.table();
}

void Router::handle(const http::Request& req, http::Response& res)
{
    if (req.version != "HTTP/1.0" && !req.hasHeader("Host")) {
        res.status = 400;
        res.setContent("Bad request: no Host header", "text/plain");
        return;
    }
    if (!m_hostCheck.allows(req)) {
        res.status = 421;
        res.setContent("Misdirected request: this server does not answer to that name",
                       "text/plain");
        return;
    }
    if (req.method != "GET" && req.method != "HEAD") {
        sendHtml(res, pages::notFound(), 404);
        return;
    }
    route(req, res);
}

void Router::route(const http::Request& req, http::Response& res)
{
    const QByteArray rawPath = req.rawPath();
    if (RelayRoute::isRelay(req)) {
        m_relay.serve(req, res);
        return;
    }
    if (ConvertRoute::isConvert(req)) {
        m_convert.serve(req, res);
        return;
    }
    if (ConvertRoute::isStatus(req)) {
        m_convert.status(req, res);
        return;
    }
    if (ConvertRoute::isStop(req)) {
        m_convert.stop(req, res);
        return;
    }
    for (const auto& [start, handler] : m_folders) {
        if (rawPath.startsWith(start)) {
            handler(req, res, rawPath.mid(start.size()));
            return;
        }
    }
    // Page addresses are matched without regard to case: an address in other
    // capitals reaches the same page.
    const auto page = m_pageTable.constFind(req.path.toLower());
    if (page != m_pageTable.cend()) {
        (*page)(req, res);
        return;
    }
    sendHtml(res, pages::notFound(), 404);
}

} // namespace zavrek::server::routes
