#include "http/httpserver.h"

#include "http/compression.h"
#include "http/exchanges.h"
#include "http/streams.h"

#include <QFile>
#include <QHostAddress>
#include <QThreadPool>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace zavrek::server::http {

namespace {

// One socket, from accept to close.
struct Connection
{
    int fd = -1;
    Clock::time_point waitingSince; // for its next request head
    bool inRequest = false;         // the whole request is here; its answer is under way
    bool cut = false;
    bool refused = false; // answered before its head was read; never handed on
    QByteArray target;    // the request line's target, as sent
    QString remoteAddress;
    QString localAddress; // where it came in
    quint16 localPort = 0;
};

} // namespace

struct HttpServer::Impl
{
    explicit Impl(Options o) : options(std::move(o)), streams(exchanges)
    {
        workers.setMaxThreadCount(std::max(1, options.workerThreads));
        ownThreadPool.setMaxThreadCount(std::max(1, options.maxOwnThreads));
    }

    Options options;
    Compressor compressor;
    MHD_Daemon* daemon = nullptr;
    std::atomic<bool> running{false};
    QThreadPool workers;
    QThreadPool ownThreadPool;
    std::thread timer;

    // Its mutex guards everything below; serve(), the timer and stream producers
    // wait on its wake.
    Exchanges exchanges;
    std::mutex& mutex = exchanges.mutex;
    std::condition_variable& wake = exchanges.wake;
    Streams streams;
    bool stopRequested = false;
    std::unordered_set<Connection*> connections;
    int ownThreads = 0;

    void log(const QString& line) const
    {
        if (options.log)
            options.log(line);
    }

    void handleOn(const ExchangePtr& ex);
    // A file answer's file and the part of it asked for; a 416 or 404 in its place
    // when nothing of it can be sent.
    static void openFile(Exchange& ex, Response& res);
    MHD_Result answer(MHD_Connection* connection, const ExchangePtr& ex);
    void timerLoop();
    void shutDown();

    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char* version, const char* uploadData,
                                size_t* uploadSize, void** context);
    static void onCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode why);
    static void onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode what);
    static void* onTarget(void* cls, const char* uri, MHD_Connection* connection);
};

namespace {

Connection* connectionOf(MHD_Connection* c)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

QString numericAddress(const sockaddr* addr, quint16* port = nullptr)
{
    QHostAddress address(addr);
    if (port)
        *port = addr->sa_family == AF_INET
                    ? ntohs(reinterpret_cast<const sockaddr_in*>(addr)->sin_port)
                    : ntohs(reinterpret_cast<const sockaddr_in6*>(addr)->sin6_port);
    return address.isNull() ? QString() : address.toString();
}

template <typename Field>
MHD_Result collect(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                   size_t valueSize)
{
    using Text = typename Field::first_type;
    const auto text = [](const char* data, size_t size) {
        if constexpr (std::is_same_v<Text, QString>)
            return QString::fromUtf8(data, qsizetype(size));
        else
            return QByteArray(data, qsizetype(size));
    };
    static_cast<QList<Field>*>(cls)->append(
        {key ? text(key, keySize) : Text(), value ? text(value, valueSize) : Text()});
    return MHD_YES;
}

MHD_Result queueText(MHD_Connection* c, unsigned status, const char* text)
{
    MHD_Response* r = MHD_create_response_from_buffer(strlen(text), const_cast<char*>(text),
                                                      MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(r, "Content-Type", "text/plain");
    const MHD_Result result = MHD_queue_response(c, status, r);
    MHD_destroy_response(r);
    return result;
}

} // namespace

void* HttpServer::Impl::onTarget(void* cls, const char* uri, MHD_Connection* connection)
{
    auto* self = static_cast<Impl*>(cls);
    Connection* conn = connectionOf(connection);
    if (!conn)
        return nullptr;
    conn->target = uri ? QByteArray(uri) : QByteArray();
    // The library files every query field in the connection's memory before the
    // request reaches us, and a target of a few hundred fields ("?&&&...") uses it
    // up: the library then neither answers nor closes, and the request timeout
    // ends it ten seconds later. Such a target is refused here, before that: the
    // answer goes straight to the socket and the sending side is shut, so the
    // client sees the end of it and closes.
    if (conn->target.count('&') >= self->options.maxQueryFields && conn->fd >= 0) {
        static constexpr char answer[] = "HTTP/1.1 414 URI Too Long\r\n"
                                         "Content-Type: text/plain\r\n"
                                         "Content-Length: 12\r\n"
                                         "Connection: close\r\n\r\n"
                                         "URI too long";
        (void)::send(conn->fd, answer, sizeof answer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(conn->fd, SHUT_WR);
        conn->refused = true;
        // Logged now: the library never hands this request on. Its method and
        // version are not known here.
        if (self->options.completed) {
            Request req;
            req.target = conn->target;
            req.remoteAddress = conn->remoteAddress;
            self->options.completed(req, 414, 12);
        }
    }
    return nullptr;
}

void HttpServer::Impl::onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                                    MHD_ConnectionNotificationCode what)
{
    auto* self = static_cast<Impl*>(cls);
    if (what == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* conn = new Connection;
        if (const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
            conn->fd = info->connect_fd;
        if (const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            conn->remoteAddress = numericAddress(info->client_addr);
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (conn->fd >= 0 &&
            getsockname(conn->fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            conn->localAddress =
                numericAddress(reinterpret_cast<sockaddr*>(&local), &conn->localPort);
        conn->waitingSince = Clock::now();
        *socketContext = conn;
        std::lock_guard lock(self->mutex);
        self->connections.insert(conn);
        return;
    }
    // Closed: the socket is still open here, so the timer never cuts a reused one.
    auto* conn = static_cast<Connection*>(*socketContext);
    if (!conn)
        return;
    {
        std::lock_guard lock(self->mutex);
        self->connections.erase(conn);
    }
    delete conn;
    *socketContext = nullptr;
}

void HttpServer::Impl::onCompleted(void* cls, MHD_Connection* connection, void** context,
                                   MHD_RequestTerminationCode)
{
    auto* self = static_cast<Impl*>(cls);
    auto* holder = static_cast<ExchangePtr*>(*context);
    *context = nullptr;
    ExchangePtr ex = holder ? *holder : nullptr;
    delete holder;
    {
        std::lock_guard lock(self->mutex);
        if (Connection* conn = connectionOf(connection)) {
            conn->inRequest = false;
            conn->waitingSince = Clock::now();
        }
        if (ex) {
            ex->finished = true;
            self->exchanges.forget(ex.get());
            ex->room.notify_all();
            self->wake.notify_all();
        }
    }
    if (ex && ex->status != 0 && self->options.completed)
        self->options.completed(ex->request, ex->status, ex->bytes);
}

MHD_Result HttpServer::Impl::onRequest(void* cls, MHD_Connection* connection, const char* url,
                                       const char* method, const char* version,
                                       const char* uploadData, size_t* uploadSize, void** context)
{
    auto* self = static_cast<Impl*>(cls);
    const Options& o = self->options;
    if (*context == nullptr) {
        // The whole head is here.
        Connection* conn = connectionOf(connection);
        if (conn && conn->refused)
            return MHD_NO;
        auto ex = std::make_shared<Exchange>();
        ex->connection = connection;
        Request& req = ex->request;
        req.method = method;
        req.version = version;
        req.target = conn && !conn->target.isEmpty() ? conn->target : QByteArray(url);
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND,
                                    collect<QPair<QByteArray, QByteArray>>, &req.headers);
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND,
                                    collect<QPair<QString, QString>>, &req.params);
        MHD_get_connection_values_n(connection, MHD_COOKIE_KIND, collect<QPair<QString, QString>>,
                                    &req.cookies);
        req.path = QString::fromUtf8(QByteArray::fromPercentEncoding(req.rawPath()));
        req.ranges = parseRanges(req.header("Range"));
        if (conn) {
            req.remoteAddress = conn->remoteAddress;
            req.localAddress = conn->localAddress;
            req.localPort = conn->localPort;
        }
        *context = new ExchangePtr(ex);

        // Refusals that need no route, before any body is read.
        qsizetype headerBytes = 0;
        for (const auto& [name, value] : req.headers)
            headerBytes += name.size() + value.size() + 4;
        const auto refuse = [&](unsigned status, const char* text) {
            ex->status = int(status);
            ex->bytes = strlen(text);
            return queueText(connection, status, text);
        };
        if (req.target.size() > o.maxTargetBytes)
            return refuse(414, "URI too long");
        if (req.headers.size() > o.maxHeaderCount || headerBytes > o.maxHeaderBytes)
            return refuse(431, "Request header fields too large");
        const QByteArray length = req.header("Content-Length");
        if (!length.isEmpty() && std::strtoull(length.constData(), nullptr, 10) > o.maxBodyBytes)
            return refuse(413, "Payload too large");
        return MHD_YES;
    }
    ExchangePtr ex = *static_cast<ExchangePtr*>(*context);
    if (*uploadSize != 0) {
        // A body (no route reads one): counted and dropped.
        ex->bodyBytes += *uploadSize;
        *uploadSize = 0;
        (void)uploadData;
        return ex->bodyBytes > o.maxBodyBytes ? MHD_NO : MHD_YES;
    }
    std::unique_lock lock(self->mutex);
    if (self->exchanges.stopping)
        return MHD_NO;
    if (!ex->dispatched) {
        ex->dispatched = true;
        const bool own = o.ownThread && o.ownThread(ex->request);
        if (own && self->ownThreads >= o.maxOwnThreads) {
            lock.unlock();
            ex->status = 503;
            return queueText(connection, 503, "Too many streams at once");
        }
        // The whole request is here (a body included): the request timeout is over.
        if (Connection* conn = connectionOf(connection))
            conn->inRequest = true;
        // Suspended before another thread can finish and resume it.
        self->exchanges.suspend(ex);
        if (own) {
            ++self->ownThreads;
            self->ownThreadPool.start([self, ex] {
                self->handleOn(ex);
                if (ex->response.kind == Response::Kind::Blocking)
                    self->streams.runBlocking(ex);
                std::lock_guard lock(self->mutex);
                --self->ownThreads;
                self->wake.notify_all();
            });
        } else {
            self->workers.start([self, ex] {
                self->handleOn(ex);
                if (ex->response.kind == Response::Kind::Blocking)
                    self->streams.runBlocking(ex);
            });
        }
        return MHD_YES;
    }
    if (!ex->ready)
        return MHD_NO; // resumed without an answer: the server stops
    lock.unlock();
    return self->answer(connection, ex);
}

void HttpServer::Impl::handleOn(const ExchangePtr& ex)
{
    Response res;
    try {
        options.handler(ex->request, res);
    } catch (...) {
        log(QStringLiteral("internal error while answering %1").arg(ex->request.path.left(200)));
        res = Response();
        res.status = 500;
        res.setContent("Internal error", "text/plain");
    }
    // Here, on the worker, so every route's text answers are compressed alike and
    // no file is opened on the network thread.
    if (res.kind == Response::Kind::File)
        openFile(*ex, res);
    compressor.apply(ex->request, res);
    MHD_Connection* c = nullptr;
    {
        std::lock_guard lock(mutex);
        ex->response = std::move(res);
        ex->ready = true;
        c = exchanges.takeSuspended(ex.get());
    }
    exchanges.resume(c);
}

void HttpServer::Impl::openFile(Exchange& ex, Response& res)
{
    // The file is looked up once, here: what is sent is measured on the descriptor
    // that sends it, so a file that changes meanwhile is never cut wrongly.
    const int fd = ::open(QFile::encodeName(res.filePath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        res = Response();
        res.status = 404;
        res.setContent("Not found", "text/plain");
        return;
    }
    const auto total = qint64(st.st_size);
    ex.fileFd = fd;
    ex.fileFrom = 0;
    ex.fileLength = quint64(total);
    if (res.status != -1 || ex.request.ranges.isEmpty())
        return;
    const Ranges ranges = satisfiableRanges(ex.request.ranges, total);
    if (ranges.isEmpty()) {
        ::close(fd);
        ex.fileFd = -1;
        res = Response();
        res.status = 416;
        res.setHeader("Content-Range", "bytes */" + QByteArray::number(total));
        res.setContent("Range not satisfiable", "text/plain");
        return;
    }
    // One range answers 206; several (media elements never ask for them) get the
    // whole file, as a server may.
    if (ranges.size() == 1) {
        const auto [first, last] = ranges.front();
        ex.fileFrom = quint64(first);
        ex.fileLength = quint64(last - first + 1);
        ex.contentRange = "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                          '/' + QByteArray::number(total);
        res.status = 206;
    }
}

MHD_Result HttpServer::Impl::answer(MHD_Connection* connection, const ExchangePtr& ex)
{
    Response& res = ex->response;
    const bool head = ex->request.method == "HEAD";
    MHD_Response* r = nullptr;
    int status = res.status;
    quint64 bytes = 0;
    switch (res.kind) {
    case Response::Kind::Buffer:
        r = MHD_create_response_from_buffer(size_t(res.body.size()), res.body.data(),
                                            MHD_RESPMEM_MUST_COPY);
        bytes = quint64(res.body.size());
        break;
    case Response::Kind::File:
        // The library closes the descriptor with its answer.
        r = MHD_create_response_from_fd_at_offset64(ex->fileLength, ex->fileFd,
                                                    int64_t(ex->fileFrom));
        if (r)
            ex->fileFd = -1;
        bytes = ex->fileLength;
        break;
    case Response::Kind::Paced:
    case Response::Kind::Blocking:
        r = streams.respond(ex);
        break;
    }
    if (!r)
        return MHD_NO;
    if (status == -1)
        status = 200;
    if (!res.contentType.isEmpty())
        MHD_add_response_header(r, "Content-Type", res.contentType.constData());
    if (!ex->contentRange.isEmpty())
        MHD_add_response_header(r, "Content-Range", ex->contentRange.constData());
    for (const auto& [name, value] : res.headers) {
        // Refused by the library when a value holds a line break: dropped, never sent.
        MHD_add_response_header(r, name.constData(), value.constData());
    }
    ex->status = status;
    ex->bytes = head ? 0 : bytes; // streams count what they send
    const MHD_Result result = MHD_queue_response(connection, unsigned(status), r);
    MHD_destroy_response(r);
    return result;
}

void HttpServer::Impl::timerLoop()
{
    std::unique_lock lock(mutex);
    auto lastScan = Clock::now();
    while (!exchanges.stopping) {
        wake.wait_until(lock, streams.nextDue(Clock::now() + std::chrono::milliseconds(250)));
        const auto now = Clock::now();
        const std::vector<MHD_Connection*> due = streams.takeDue(now);
        if (!due.empty()) {
            lock.unlock();
            for (MHD_Connection* c : due)
                exchanges.resume(c);
            lock.lock();
        }
        if (now - lastScan < std::chrono::milliseconds(200))
            continue;
        lastScan = now;
        // A request head that does not complete in time: the socket is shut down,
        // and the network thread closes the connection when it sees that.
        const auto limit = std::chrono::seconds(options.requestTimeoutSeconds);
        for (Connection* conn : connections) {
            if (!conn->inRequest && !conn->cut && conn->fd >= 0 &&
                now - conn->waitingSince > limit) {
                conn->cut = true;
                ::shutdown(conn->fd, SHUT_RDWR);
            }
        }
    }
}

void HttpServer::Impl::shutDown()
{
    if (!daemon)
        return;
    // No new connections; every resting connection is woken so that it ends (the
    // library must not be stopped with suspended connections).
    const MHD_socket listenFd = MHD_quiesce_daemon(daemon);
    std::unique_lock lock(mutex);
    exchanges.stopping = true;
    const std::vector<ExchangePtr> resting = exchanges.takeAll();
    streams.clear();
    wake.notify_all();
    lock.unlock();
    for (const ExchangePtr& ex : resting)
        MHD_resume_connection(ex->connection);
    // Requests not yet taken up by a worker are never answered.
    workers.clear();
    workers.waitForDone();
    if (timer.joinable())
        timer.join();
    lock.lock();
    // Producers that took a connection to resume finish doing so.
    wake.wait(lock, [this] { return !exchanges.resuming(); });
    // The network thread ends every woken connection (its request or stream sees
    // the stop) and reports each as completed. Bounded all the same: stopping the
    // library closes whatever is left.
    wake.wait_for(lock, std::chrono::seconds(5), [&] {
        return std::all_of(resting.cbegin(), resting.cend(),
                           [](const ExchangePtr& ex) { return ex->finished; });
    });
    lock.unlock();
    MHD_stop_daemon(daemon);
    daemon = nullptr;
    if (listenFd != MHD_INVALID_SOCKET)
        ::close(listenFd);
    // Threads of their own (relayed streams) see the stop and end soon.
    ownThreadPool.waitForDone();
    running = false;
}

HttpServer::HttpServer(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

HttpServer::~HttpServer()
{
    stop();
    d->shutDown();
}

quint16 HttpServer::bind(const QString& address, quint16 port)
{
    if (d->daemon)
        return 0;
    const QHostAddress host(address);
    sockaddr_storage addr{};
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(host.toIPv4Address());
    } else if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in = reinterpret_cast<sockaddr_in6*>(&addr);
        in->sin6_family = AF_INET6;
        in->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        memcpy(&in->sin6_addr, bytes.c, 16);
        flags |= MHD_USE_IPv6; // without MHD_USE_DUAL_STACK: this address only
    } else {
        return 0;
    }
    const Options& o = d->options;
    d->daemon = MHD_start_daemon(
        flags, port, nullptr, nullptr, &Impl::onRequest, d.get(), MHD_OPTION_SOCK_ADDR, &addr,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        o.connectionMemory, MHD_OPTION_CONNECTION_LIMIT, o.maxConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, o.idleTimeoutSeconds, MHD_OPTION_NOTIFY_COMPLETED,
        &Impl::onCompleted, d.get(), MHD_OPTION_NOTIFY_CONNECTION, &Impl::onConnection, d.get(),
        MHD_OPTION_URI_LOG_CALLBACK, &Impl::onTarget, d.get(), MHD_OPTION_END);
    if (!d->daemon)
        return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(d->daemon, MHD_DAEMON_INFO_BIND_PORT);
    d->timer = std::thread([this] { d->timerLoop(); });
    d->running = true;
    return info ? info->port : port;
}

bool HttpServer::serve()
{
    if (!d->daemon)
        return false;
    {
        std::unique_lock lock(d->mutex);
        d->wake.wait(lock, [this] { return d->stopRequested; });
    }
    d->shutDown();
    return true;
}

void HttpServer::stop()
{
    std::lock_guard lock(d->mutex);
    d->stopRequested = true;
    d->wake.notify_all();
}

bool HttpServer::isRunning() const
{
    return d->running;
}

} // namespace zavrek::server::http
