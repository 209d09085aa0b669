#include "service/contentserver.h"

#include "http/accesslog.h"
#include "http/httpserver.h"
#include "routes/context.h"
#include "routes/hostcheck.h"
#include "routes/router.h"
#include "vocabulary/redact.h"
#include "weblists/listmanager.h"

#include <QMutex>

#include <atomic>

namespace zavrek::server {

namespace {

// Where the server's lines go, as they are given.
std::function<void(const QString&)> outputOf(const ServerOptions& o)
{
    if (o.log)
        return o.log;
    return [](const QString& line) { qInfo("zavrek-server: %s", qPrintable(line)); };
}

// Every line the server logs may hold an address, and provider addresses carry
// passwords.
std::function<void(const QString&)> redacting(std::function<void(const QString&)> output)
{
    return [output = std::move(output)](const QString& line) { output(redactSecrets(line)); };
}

} // namespace

struct ContentServer::Impl
{
    explicit Impl(ServerOptions given)
        : options(std::move(given)), output(outputOf(options)), log(redacting(output)),
          context(options, log),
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
                // Relay addresses name the stream, and a provider's streams carry
                // the user's password.
                accessLog->add(redactSecrets(QString::fromStdString(
                                                 AccessLog::combinedLine(req, status, bytes)))
                                   .toStdString());
            };
        }
        http = std::make_unique<http::HttpServer>(std::move(o));
        // A playlist file may name a guide on the web: its copy is kept like a list's.
        context.guide.setWebGuides(
            [this](const QString& address) { return listManager()->webGuideCopy(address); });
    }

    // Made at the first need: a server that never sees a list or a web guide runs
    // no thread for them.
    ListManager* listManager()
    {
        QMutexLocker lock(&listsMutex);
        if (!lists) {
            ListManager::Options o;
            o.cacheDir = options.listCache;
            o.refreshMinutes = std::max(1, options.listRefreshMinutes);
            o.limits.connectTimeoutMs = options.listConnectTimeoutMs;
            o.limits.readTimeoutMs = options.listReadTimeoutMs;
            o.listMaxBytes = options.listMaxBytes;
            o.guideMaxBytes = options.listMaxBytes;
            // It redacts its lines itself, as it does wherever it runs.
            o.log = output;
            o.status = options.listStatus;
            o.install = [this](ChannelList channels, QList<ListNote> notes) {
                context.playlist.install(std::move(channels), std::move(notes));
            };
            o.notes = [this](QList<ListNote> notes) {
                context.playlist.setNotes(std::move(notes));
            };
            o.useFile = [this] { context.playlist.useFile(); };
            o.guideFiles = [this](std::optional<QStringList> files) {
                context.guide.setFiles(std::move(files));
            };
            lists = std::make_unique<ListManager>(std::move(o));
        }
        return lists.get();
    }

    ServerOptions options;
    std::function<void(const QString&)> output;
    std::function<void(const QString&)> log;
    routes::Context context;
    routes::Router router;
    std::unique_ptr<AccessLog> accessLog;
    QMutex listsMutex;
    // Before the transport: its threads ask it for web guides until they end.
    std::unique_ptr<ListManager> lists;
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
    if (!d->options.lists.isEmpty())
        d->listManager()->setLists(d->options.lists, true); // the copies, before any request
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

void ContentServer::setLists(const QList<ListSource>& lists)
{
    d->listManager()->setLists(lists);
}

void ContentServer::refreshList(const QString& id)
{
    QMutexLocker lock(&d->listsMutex);
    if (d->lists)
        d->lists->refresh(id);
}

QList<ListStatus> ContentServer::listStatuses() const
{
    // Asking starts nothing: a server without lists runs no thread for them.
    QMutexLocker lock(&d->listsMutex);
    return d->lists ? d->lists->statuses() : QList<ListStatus>{};
}

QByteArray ContentServer::issueOnce(const QString& channelId)
{
    if (!d->context.gate.isLocked())
        return {};
    return d->context.gate.issueOnce(channelId);
}

} // namespace zavrek::server
