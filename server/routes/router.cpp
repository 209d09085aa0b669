/*
 * Turns every request into an answer, in a fixed order: Host header, the host name check, the
 * access gate, then the method, and only then the route. Routing tries the fixed addresses, then
 * the folder prefixes by raw path, then the page table by lower-case path, and ends in the
 * not-found page. The relay and conversion routes and the page routes share the one Context.
 * namesChannel lets the gate admit requests for parts of a channel's stream.
 */
#include "routes/router.h"

#include "routes/replies.h"

#include <QUrl>

namespace zavrek::server::routes {

Router::Router(Context& context, HostCheck hostCheck)
    : m_context(context), m_hostCheck(std::move(hostCheck)), m_files(context), m_relay(context),
      m_convert(context), m_pages(context, m_relay, m_convert)
{
    using namespace std::placeholders;
    // Prefixes are tried in this order and the first that matches wins.
    m_folders = {
        {"/data/", std::bind(&FileRoutes::serveData, &m_files, _1, _2, _3)},
        {"/assets/", std::bind(&FileRoutes::serveAsset, &m_files, _1, _2, _3)},
        {"/vendor/", std::bind(&FileRoutes::serveVendor, &m_files, _1, _2, _3)},
    };
    // The table is built once, here.
    m_pageTable = m_pages.table();
}

void Router::handle(const http::Request& req, http::Response& res)
{
    // HTTP/1.1 requires a Host header; HTTP/1.0 may leave it out.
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
    // The gate is handed namesChannel, so it can tell whether this request concerns a channel id
    // it is asked about.
    const AccessGate::Verdict access =
        m_context.gate.admit(req, [&](const QString& id) { return namesChannel(req, id); });
    if (!access.admitted) {
        // Nothing of the server: no page, no channel, no address.
        res.status = 403;
        res.setContent("Forbidden", "text/plain");
        return;
    }
    // Set before the method check, so even the not-found answer to another method carries the
    // cookie.
    if (!access.setCookie.isEmpty())
        res.setHeader("Set-Cookie", access.setCookie);
    if (req.method != "GET" && req.method != "HEAD") {
        // A method other than GET or HEAD gets the not-found page rather than a 405.
        sendHtml(res, pages::notFound(), 404);
        return;
    }
    route(req, res);
}

void Router::route(const http::Request& req, http::Response& res)
{
    // The fixed routes compare the raw path exactly, so "/relay/" is not the relay.
    const QByteArray rawPath = req.rawPath();
    if (RelayRoute::isRelay(req)) {
        m_relay.serve(req, res);
        return;
    }
    if (ConvertRoute::isConvert(req)) {
        m_convert.serve(req, res);
        return;
    }
    if (isWatch(req)) {
        watch(req, res);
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
    // Folders come before the page table, so a page path under "/data/" never reaches it.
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

void Router::watch(const http::Request& req, http::Response& res)
{
    const std::optional<Channel> channel =
        findChannel(m_context.playlist.channels(), req.param("c"));
    if (!channel) {
        res.status = 404;
        res.setContent("No such channel", "text/plain");
        return;
    }
    // Where the player page goes for it: the player meets the channel's stream as the
    // program's pages do.
    const QString address = m_relay.streamAddress(*channel);
    // A 302 to the stream's address; no-store keeps the redirect from being cached.
    res.status = 302;
    res.setHeader("Location", address.toUtf8());
    res.setHeader("Cache-Control", "no-store");
    res.setContent("", "text/plain");
}

bool Router::namesChannel(const http::Request& req, const QString& id) const
{
    if (req.param("c") == id)
        return true;
    const std::optional<Channel> channel = findChannel(m_context.playlist.channels(), id);
    if (!channel || isRemote(*channel))
        return false;
    // A file's playlist names its segments beside it.
    const QString file = QUrl(publicAddress(channel->url)).path();
    const QString folder = file.left(file.lastIndexOf(u'/') + 1);
    return folder.startsWith(QLatin1String("/data/")) && req.path.startsWith(folder) &&
           !req.path.contains(QLatin1String("/.."));
}

} // namespace zavrek::server::routes
