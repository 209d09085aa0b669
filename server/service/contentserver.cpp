#include "service/contentserver.h"

#include "http/accesslog.h"
#include "http/httpserver.h"
#include "routes/context.h"
#include "routes/hostcheck.h"
#include "routes/router.h"

#include <atomic>

namespace zavrek::server {

namespace {

std::function<void(const QString&)> logOf(const ServerOptions& o)
{
    if (o.log)
        return o.log;
    return [](const QString& line) { qInfo("zavrek-server: %s", qPrintable(line)); };
}

} // namespace

struct ContentServer::Impl
{
    explicit Impl(ServerOptions given)
        : options(std::move(given)), log(logOf(options)), context(options, log),
          router(context, routes::HostCheck(options.publicHosts, options.listenAddress, log))
    {
        if (!options.accessLog.isEmpty())
            accessLog = std::make_unique<AccessLog>(options.accessLog, log);

        http::HttpServer::Options o;
        o.maxConnections = options.maxConnections;
        o.idleTimeoutSeconds = options.idleTimeoutSeconds;
        o.requestTimeoutSeconds = options.requestTimeoutSeconds;
        o.log = log;
        // The relay waits for a stream's host and then streams from it: a thread of
        // its own, so that it never holds up the pages.
        o.ownThread = &routes::Router::needsOwnThread;
        o.handler = [this](const http::Request& req, http::Response& res) {
            router.handle(req, res);
        };
        if (accessLog && accessLog->isOpen()) {
            o.completed = [this](const http::Request& req, int status, quint64 bytes) {
                accessLog->add(AccessLog::combinedLine(req, status, bytes));
            };
        }
        http = std::make_unique<http::HttpServer>(std::move(o));
    }

    ServerOptions options;
    std::function<void(const QString&)> log;
    routes::Context context;
    routes::Router router;
    std::unique_ptr<AccessLog> accessLog;
    // Last: stopped and gone before what its threads use.
    std::unique_ptr<http::HttpServer> http;
    std::atomic<int> port{0};
};

ContentServer::ContentServer(ServerOptions options) : d(std::make_unique<Impl>(std::move(options)))
{
}

ContentServer::~ContentServer()
{
    stop();
    d->http.reset();
}

quint16 ContentServer::bind()
{
    // Read before the first request can come: one that came while this read ran
    // would find no channels and leave this read to the background.
    d->context.playlist.loadNow(); // reports playlist problems at start, not at the first click
    const quint16 port = d->http->bind(d->options.listenAddress, d->options.port);
    if (port == 0) {
        d->log(QStringLiteral("cannot listen on %1:%2")
                   .arg(d->options.listenAddress)
                   .arg(d->options.port));
        return 0;
    }
    d->port = port;
    const QString shown = d->options.listenAddress.contains(u':')
                              ? u'[' + d->options.listenAddress + u']'
                              : d->options.listenAddress;
    d->log(QStringLiteral("listening on http://%1:%2").arg(shown).arg(port));
    return port;
}

bool ContentServer::serve()
{
    return d->http->serve();
}

void ContentServer::stop()
{
    d->context.stopping = true;
    d->http->stop();
}

bool ContentServer::isRunning() const
{
    return d->http->isRunning();
}

quint16 ContentServer::port() const
{
    return quint16(d->port.load());
}

QList<RecommendationRecord> ContentServer::recommendations() const
{
    return d->router.recommendations();
}

} // namespace zavrek::server
