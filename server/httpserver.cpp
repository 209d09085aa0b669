/*
 * Serves HTTP on top of libmicrohttpd with a pool of worker threads, a timer thread and optional
 * per-request threads. bind() opens the listening socket, and serve() starts the library's epoll
 * thread on it, then blocks until stop(). Once a request's head and body are in, onRequest
 * suspends its connection and hands the exchange to a worker or to a thread of its own. The
 * handler's Response is stored and the connection resumed, and answer() turns it into a library
 * response from a buffer, a file or a read callback. One mutex in Impl guards the connection set,
 * the suspended exchanges, the timers, the queue and the exchanges' shared fields, and connections
 * are resumed only after that mutex is let go.
 */
#include "httpserver.h"

#include <QHostAddress>
#include <QUrl>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace zavrek::server::http {

using Clock = std::chrono::steady_clock;

namespace {

// Header names match without regard to case, so "range" and "Range" both find a Range header.
bool sameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// In query fields '+' becomes a blank before percent-decoding, so "a+b%2B" gives "a b+"; the path
// keeps '+' as it is.
std::string decode(const std::string& s, bool plusIsBlank)
{
    QByteArray raw = QByteArray::fromStdString(s);
    if (plusIsBlank)
        raw.replace('+', ' ');
    return QByteArray::fromPercentEncoding(raw).toStdString();
}

// Keeps fields in order, duplicates included; empty parts as in "a&&b" are skipped, and a part
// with no '=' gets an empty value. For "x=1&y&x=2" the result is (x,1), (y,""), (x,2).
Fields parseQuery(const std::string& query)
{
    Fields out;
    size_t at = 0;
    // An empty query gives no fields; otherwise the loop ends at the last part, where find returns
    // npos.
    while (at <= query.size() && !query.empty()) {
        const auto amp = query.find('&', at);
        // With amp at npos, npos is passed as the length, so substr takes the rest of the string.
        const std::string part = query.substr(at, amp == std::string::npos ? amp : amp - at);
        if (!part.empty()) {
            const auto eq = part.find('=');
            out.emplace_back(decode(part.substr(0, eq), true),
                             eq == std::string::npos ? std::string()
                                                     : decode(part.substr(eq + 1), true));
        }
        if (amp == std::string::npos)
            break;
        at = amp + 1;
    }
    return out;
}

// "bytes=0-99,200-,-50"; anything malformed leaves no ranges (the whole file).
Ranges parseRanges(const std::string& value)
{
    Ranges out;
    // Only the bytes unit is read; any other value, an absent header included, leaves the list
    // empty.
    if (value.compare(0, 6, "bytes=") != 0)
        return out;
    const QList<QByteArray> parts = QByteArray::fromStdString(value.substr(6)).split(',');
    for (QByteArray part : parts) {
        part = part.trimmed();
        const auto dash = part.indexOf('-');
        // A part without a dash, or longer than 40 bytes, rejects the whole header.
        if (dash < 0 || part.size() > 40)
            return {};
        const QByteArray first = part.left(dash).trimmed();
        const QByteArray last = part.mid(dash + 1).trimmed();
        bool okFirst = true, okLast = true;
        // An absent bound is -1: "200-" becomes (200,-1) and "-50" becomes (-1,50); a bound that
        // is not a number rejects the whole header.
        const ssize_t a = first.isEmpty() ? -1 : ssize_t(first.toLongLong(&okFirst));
        const ssize_t b = last.isEmpty() ? -1 : ssize_t(last.toLongLong(&okLast));
        // A bare "-", with neither bound, also rejects every range.
        if (!okFirst || !okLast || (a < 0 && b < 0) || (first.isEmpty() && last.isEmpty()))
            return {};
        out.emplace_back(a, b);
    }
    return out;
}

} // namespace

bool Request::has_header(const char* name) const
{
    return get_header_value_count(name) > 0;
}

// Returns the index-th field of that name (0 for the first), or an empty string when there are
// fewer, so a missing header and an empty one look alike to callers.
std::string Request::get_header_value(const char* name, size_t index) const
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name) && index-- == 0)
            return value;
    }
    return {};
}

size_t Request::get_header_value_count(const char* name) const
{
    return size_t(std::count_if(headers.begin(), headers.end(),
                                [name](const auto& field) { return sameName(field.first, name); }));
}

// Query names match exactly, case included.
bool Request::has_param(const char* name) const
{
    return std::any_of(params.begin(), params.end(),
                       [name](const auto& p) { return p.first == name; });
}

// With a repeated name the first value is returned.
std::string Request::get_param_value(const char* name) const
{
    for (const auto& [key, value] : params) {
        if (key == name)
            return value;
    }
    return {};
}

// Appends rather than replaces, so setting one name twice sends it twice.
void Response::set_header(const std::string& name, const std::string& value)
{
    headers.emplace_back(name, value);
}

// Each setter switches kind; the last one called decides how answer() sends the response, and
// fields left by earlier setters are ignored there.
void Response::set_content(const std::string& content, const std::string& type)
{
    kind = Kind::Buffer;
    body = content;
    contentType = type;
}

void Response::set_file_content(const std::string& path, const std::string& type)
{
    kind = Kind::File;
    filePath = path;
    contentType = type;
}

// Paced: the provider is called from readPaced on the network thread.
void Response::set_content_provider(const std::string& type, ContentProvider p)
{
    kind = Kind::Paced;
    contentType = type;
    provider = std::move(p);
}

// Blocking: the provider runs on the handling thread in runBlockingProvider and may wait inside
// its sink.
void Response::set_chunked_content_provider(const std::string& type, ContentProvider p)
{
    kind = Kind::Blocking;
    contentType = type;
    provider = std::move(p);
}

namespace {

// One socket, from accept to close.
struct Connection
{
    // The socket from the library, or -1 when none was given; onTarget and the timer act on it
    // directly.
    int fd = -1;
    Clock::time_point waitingSince; // for its next request head
    bool inRequest = false;         // the whole request is here; its answer is under way
    // Set once the timer has shut the socket down, so it is shut only once.
    bool cut = false;
    std::string target; // the request line's target, as sent
};

// One request, from its complete head to its answer's end. Shared by the network
// thread, the thread handling it and a stream's producer.
struct Exchange
{
    // The library connection, which suspend and resume act on.
    MHD_Connection* connection = nullptr;
    Request request;
    Response response;
    // Set on the first call with the whole request, so the handler starts only once per exchange.
    bool dispatched = false;
    // The handler's Response is stored; a resumed call without it ends the request.
    bool ready = false;
    // True while the connection is suspended and listed in Impl::suspended; takeSuspended clears
    // it, so each suspension is resumed at most once.
    bool suspended = false;
    // Set in onCompleted; after it producers stop writing and takeSuspended returns nothing.
    bool finished = false;
    bool tooLarge = false;
    // The status queued, 0 until one is; onCompleted reports only exchanges with a nonzero status.
    int status = 0;
    // Body bytes for the completion report: fixed by answer() for buffers and files, grown by
    // takePending for streams.
    uint64_t bytes = 0;
    // Upload bytes received so far, checked against maxBodyBytes.
    uint64_t bodyBytes = 0;
    // Streams: bytes waiting for the network thread.
    std::string pending;
    // Stream bytes already handed to the library; pending begins at this position.
    size_t offset = 0;
    bool ended = false;
    bool failed = false;
    // Rest asked for by a paced provider through sink.pause, at least 1 when asked; readPaced
    // rests at least 10 ms.
    int pauseMs = 0;
    // Wakes a blocking producer waiting for the buffer to drain, and when the exchange finishes.
    std::condition_variable room;
};

using ExchangePtr = std::shared_ptr<Exchange>;
// A blocking producer waits once pending holds this many bytes; the check comes before the append,
// so one large write can take pending past it.
constexpr size_t streamBufferBytes = 256 * 1024;

} // namespace

// State shared by the library's callbacks, the workers, the timer and own threads; the callbacks
// get it as their closure pointer.
struct HttpServer::Impl
{
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    // Socket made by bind(); serve() hands it to the library and closes what quiescing gives back.
    int listenFd = -1;
    MHD_Daemon* daemon = nullptr;
    // True from the start of the threads until serve() has waited for all of them; read without
    // the mutex by isRunning and the destructor.
    std::atomic<bool> running{false};

    // Guards everything below and the exchanges' shared fields.
    std::mutex mutex;
    std::condition_variable wake; // serve(), the timer and the workers wait on it
    // stopRequested, set by stop(), ends serve()'s wait; stopping is set afterwards by serve() and
    // tells every loop, producer and callback to end.
    bool stopRequested = false;
    bool stopping = false;
    // Every open connection, for the timer's head-timeout scan; onConnection adds and deletes the
    // entries.
    std::unordered_set<Connection*> connections;
    // Keyed by raw pointer; the shared pointer keeps each exchange alive while its connection
    // rests, and serve() resumes all of them at the stop.
    std::unordered_map<Exchange*, ExchangePtr> suspended;
    // Resting paced streams, by when they wake.
    std::multimap<Clock::time_point, ExchangePtr> timers;
    // Exchanges waiting for a worker, in arrival order.
    std::deque<ExchangePtr> queue;
    // Running own threads, capped at maxOwnThreads; serve() waits for this to reach zero.
    int ownThreads = 0;
    int resuming = 0; // connections taken off `suspended` and not yet resumed

    void log(const QString& line) const
    {
        if (options.log)
            options.log(line);
    }

    // Mutex held.
    void suspend(const ExchangePtr& ex)
    {
        ex->suspended = true;
        suspended.emplace(ex.get(), ex);
        MHD_suspend_connection(ex->connection);
    }
    // Mutex held. The caller resumes the connection it returns after letting go of
    // the mutex, so that no thread but the network thread ever holds both this
    // mutex and one of the library's.
    MHD_Connection* takeSuspended(Exchange* ex)
    {
        // Nothing to take when another thread already took it, or when the request is over and its
        // connection must be left alone.
        if (!ex->suspended || ex->finished)
            return nullptr;
        ex->suspended = false;
        suspended.erase(ex);
        // Counted until resume() runs, so serve() does not stop the library while a resume is
        // still due.
        ++resuming;
        return ex->connection;
    }
    void resume(MHD_Connection* c)
    {
        // Null means nothing was taken; callers pass takeSuspended's result straight in.
        if (!c)
            return;
        // Done without the mutex; only then is the count lowered and serve() woken.
        MHD_resume_connection(c);
        std::lock_guard lock(mutex);
        --resuming;
        wake.notify_all();
    }

    void handleOn(const ExchangePtr& ex);
    void runBlockingProvider(const ExchangePtr& ex);
    MHD_Result answer(MHD_Connection* connection, const ExchangePtr& ex);
    void workerLoop();
    void timerLoop();

    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char* version, const char* uploadData,
                                size_t* uploadSize, void** context);
    static void onCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode why);
    static void onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode what);
    static void* onTarget(void* cls, const char* uri, MHD_Connection* connection);
    static ssize_t readPaced(void* cls, uint64_t pos, char* buf, size_t max);
    static ssize_t readBlocking(void* cls, uint64_t pos, char* buf, size_t max);
    // A streamed answer's closure for the library.
    struct Stream
    {
        Impl* self;
        // Keeps the exchange alive as long as the library holds the response; freeStream deletes
        // the closure.
        ExchangePtr ex;
    };
    // Called by the library once it is done with a callback response.
    static void freeStream(void* cls) { delete static_cast<Stream*>(cls); }
};

namespace {

// The per-socket Connection stored by onConnection, or null when there is none.
Connection* connectionOf(MHD_Connection* c)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

// Writes a numeric IPv4 or IPv6 address and, when port is given, the port in host order; any other
// family gives an empty string, because the buffer starts zeroed, and leaves port unchanged.
std::string numericAddress(const sockaddr* addr, quint16* port = nullptr)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        if (port)
            *port = ntohs(in->sin_port);
    } else if (addr->sa_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(addr);
        inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        if (port)
            *port = ntohs(in->sin6_port);
    }
    return text;
}

// Called by the library once per header; null keys or values become empty strings, and MHD_YES
// keeps the iteration going.
MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    static_cast<Fields*>(cls)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

// The text is not copied (MHD_RESPMEM_PERSISTENT), so it must outlive the response; every caller
// passes a literal.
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

// Receives the raw request target before the head is parsed and stores it for onRequest; it
// returns null, which leaves the request's context empty for onRequest's first call.
void* HttpServer::Impl::onTarget(void* cls, const char* uri, MHD_Connection* connection)
{
    auto* self = static_cast<Impl*>(cls);
    Connection* conn = connectionOf(connection);
    if (!conn)
        return nullptr;
    conn->target = uri ? uri : "";
    // The library files every query field in the connection's memory before the
    // request reaches us, and a target of a few hundred fields ("?&&&...") uses it
    // up: the library then neither answers nor closes, and the request timeout
    // ends it ten seconds later. Such a target is refused here, before that: the
    // answer goes straight to the socket and the sending side is shut, so the
    // client sees the end of it and closes.
    const auto fields = size_t(std::count(conn->target.cbegin(), conn->target.cend(), '&'));
    // Only when the socket is known; the send does not wait, and the shutdown follows whether or
    // not it went out.
    if (fields >= self->options.maxQueryFields && conn->fd >= 0) {
        static constexpr char answer[] = "HTTP/1.1 414 URI Too Long\r\n"
                                         "Content-Type: text/plain\r\n"
                                         "Content-Length: 12\r\n"
                                         "Connection: close\r\n\r\n"
                                         "URI too long";
        (void)::send(conn->fd, answer, sizeof answer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(conn->fd, SHUT_WR);
    }
    return nullptr;
}

// Makes a Connection for each accepted socket, stores it as the library's socket context and
// registers it for the timer; on close it is unregistered and deleted.
void HttpServer::Impl::onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                                    MHD_ConnectionNotificationCode what)
{
    auto* self = static_cast<Impl*>(cls);
    if (what == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* conn = new Connection;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        conn->fd = info ? info->connect_fd : -1;
        // The head timeout counts from the accept.
        conn->waitingSince = Clock::now();
        *socketContext = conn;
        std::lock_guard lock(self->mutex);
        self->connections.insert(conn);
        return;
    }
    // Closed: the socket is still open here, so the timer never cuts a reused one.
    auto* conn = static_cast<Connection*>(*socketContext);
    // A connection started without a context has nothing to clean up.
    if (!conn)
        return;
    {
        std::lock_guard lock(self->mutex);
        // Removed under the mutex before the delete, so the timer's scan never reaches a freed
        // Connection.
        self->connections.erase(conn);
    }
    delete conn;
    *socketContext = nullptr;
}

// Called by the library when a request ends in any way. It frees the holder made in onRequest,
// readies the connection for its next head and marks the exchange finished so producers and
// resumers leave it alone; the report runs after the mutex is let go.
void HttpServer::Impl::onCompleted(void* cls, MHD_Connection* connection, void** context,
                                   MHD_RequestTerminationCode)
{
    auto* self = static_cast<Impl*>(cls);
    auto* holder = static_cast<ExchangePtr*>(*context);
    *context = nullptr;
    // With no holder there is no exchange to finish; only the connection is reset.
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
            // Dropped from suspended without a resume, since the library has ended the request;
            // the notify lets a blocking producer stop waiting for room.
            self->suspended.erase(ex.get());
            ex->room.notify_all();
        }
    }
    if (ex && ex->status != 0 && self->options.completed)
        self->options.completed(ex->request, ex->status, ex->bytes);
}

// Called by the library several times per request: first with the head and an empty context, then
// with body chunks, then without data once the body is in, and again after each resume. The first
// call builds the Exchange and may refuse, body calls count, the first call without data
// dispatches, and later calls answer once the Response is ready.
MHD_Result HttpServer::Impl::onRequest(void* cls, MHD_Connection* connection, const char* url,
                                       const char* method, const char* version,
                                       const char* uploadData, size_t* uploadSize, void** context)
{
    auto* self = static_cast<Impl*>(cls);
    const Options& o = self->options;
    if (*context == nullptr) {
        // The whole head is here.
        auto ex = std::make_shared<Exchange>();
        ex->connection = connection;
        Request& req = ex->request;
        req.method = method;
        req.version = version;
        Connection* conn = connectionOf(connection);
        // The target as sent, kept by onTarget, is preferred over the library's url, so path and
        // query are decoded here.
        req.target = conn && !conn->target.empty() ? conn->target : std::string(url);
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &req.headers);
        const auto q = req.target.find('?');
        // The path is percent-decoded with '+' kept: "/a+b%20c?x" gives "/a+b c".
        req.path = decode(req.target.substr(0, q), false);
        if (q != std::string::npos)
            req.params = parseQuery(req.target.substr(q + 1));
        // A missing Range header reads as an empty string and so gives no ranges.
        req.ranges = parseRanges(req.get_header_value("Range"));
        if (const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            req.remoteAddress = numericAddress(info->client_addr);
        if (conn && conn->fd >= 0) {
            sockaddr_storage local{};
            socklen_t length = sizeof local;
            if (getsockname(conn->fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
                req.localAddress =
                    numericAddress(reinterpret_cast<sockaddr*>(&local), &req.localPort);
        }
        *context = new ExchangePtr(ex);

        // Refusals that need no route, before any body is read.
        size_t headerBytes = 0;
        // Each header counts as name, value and 4 bytes for ": " and CRLF, so "Host: a" counts 4 +
        // 1 + 4 = 9.
        for (const auto& [name, value] : req.headers)
            headerBytes += name.size() + value.size() + 4;
        // Refusals set status and bytes so that onCompleted reports them.
        const auto refuse = [&](unsigned status, const char* text) {
            ex->status = int(status);
            ex->bytes = strlen(text);
            return queueText(connection, status, text);
        };
        if (req.target.size() > o.maxTargetBytes)
            return refuse(414, "URI too long");
        if (req.headers.size() > o.maxHeaderCount || headerBytes > o.maxHeaderBytes)
            return refuse(431, "Request header fields too large");
        const std::string length = req.get_header_value("Content-Length");
        // Parsed with strtoull; a value that is not a number reads as 0 and passes here, while the
        // body count below still applies.
        if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > o.maxBodyBytes)
            return refuse(413, "Payload too large");
        return MHD_YES;
    }
    ExchangePtr ex = *static_cast<ExchangePtr*>(*context);
    // Setting uploadSize to 0 tells the library the whole chunk was taken.
    if (*uploadSize != 0) {
        // A body (no route reads one): counted and dropped.
        ex->bodyBytes += *uploadSize;
        *uploadSize = 0;
        (void)uploadData;
        // Once the count passes maxBodyBytes, MHD_NO aborts the request.
        return ex->bodyBytes > o.maxBodyBytes ? MHD_NO : MHD_YES;
    }
    std::unique_lock lock(self->mutex);
    // Once stopping, nothing more is dispatched or answered.
    if (self->stopping)
        return MHD_NO;
    if (!ex->dispatched) {
        ex->dispatched = true;
        // ownThread picks, per request, a thread of its own rather than a worker; with the quota
        // full the request gets 503.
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
        self->suspend(ex);
        if (own) {
            ++self->ownThreads;
            // The thread holds its own copy of ex, and serve() does not return before ownThreads
            // is back to zero.
            std::thread([self, ex] {
                self->handleOn(ex);
                if (ex->response.kind == Response::Kind::Blocking)
                    self->runBlockingProvider(ex);
                std::lock_guard lock(self->mutex);
                --self->ownThreads;
                self->wake.notify_all();
            }).detach();
        } else {
            self->queue.push_back(ex);
            self->wake.notify_all();
        }
        return MHD_YES;
    }
    if (!ex->ready)
        return MHD_NO; // resumed without an answer: the server stops
    // answer() runs without the mutex; the Response is only written by handleOn, before ready was
    // set.
    lock.unlock();
    return self->answer(connection, ex);
}

// Runs the route handler on a worker or an own thread, turns any exception into a 500, stores the
// Response under the mutex and resumes the connection, so the library calls onRequest again and
// answer() sends it.
void HttpServer::Impl::handleOn(const ExchangePtr& ex)
{
    // A local Response is filled first and moved into the exchange only under the mutex.
    Response res;
    try {
        options.handler(ex->request, res);
    } catch (...) {
        // The path is cut to 200 characters in the log line.
        log(QStringLiteral("internal error while answering %1")
                .arg(QString::fromStdString(ex->request.path).left(200)));
        // Whatever the handler had set before throwing is dropped.
        res = Response();
        res.status = 500;
        res.set_content("Internal error", "text/plain");
    }
    MHD_Connection* c = nullptr;
    {
        std::lock_guard lock(mutex);
        ex->response = std::move(res);
        ex->ready = true;
        c = takeSuspended(ex.get());
    }
    resume(c);
}

// Feeds a blocking provider's output into pending until it calls done, returns false, the request
// finishes or the server stops; ended or failed then tells readBlocking how to close the stream.
void HttpServer::Impl::runBlockingProvider(const ExchangePtr& ex)
{
    DataSink sink;
    bool done = false;
    sink.write = [&](const char* data, size_t length) {
        std::unique_lock lock(mutex);
        // Waits while the buffer is full; the 200 ms timeout rechecks finished and stopping even
        // without a notify.
        while (ex->pending.size() >= streamBufferBytes && !ex->finished && !stopping)
            ex->room.wait_for(lock, std::chrono::milliseconds(200));
        if (ex->finished || stopping)
            return false;
        ex->pending.append(data, length);
        // Each write wakes the connection if readBlocking suspended it for lack of bytes.
        MHD_Connection* c = takeSuspended(ex.get());
        lock.unlock();
        resume(c);
        return true;
    };
    sink.done = [&] { done = true; };
    // The pause only sleeps, since this thread may block.
    sink.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    size_t offset = 0;
    bool ok = true;
    while (!done) {
        {
            std::lock_guard lock(mutex);
            if (ex->finished || stopping) {
                ok = false;
                break;
            }
            // Where the provider's next bytes will land: bytes sent plus bytes waiting, so 1000
            // sent and 200 pending give 1200.
            offset = ex->offset + ex->pending.size();
        }
        // The provider is called again and again, without the mutex, until it calls done; a false
        // return fails the stream.
        if (!ex->response.provider(offset, sink)) {
            ok = false;
            break;
        }
    }
    MHD_Connection* c = nullptr;
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so readBlocking sees them only after the last pending bytes.
        ex->ended = ok;
        ex->failed = !ok;
        // Wakes a connection waiting for bytes so it sees the end.
        c = takeSuspended(ex.get());
    }
    resume(c);
}

// Builds the library response from the stored Response: a copied buffer, an opened file, where one
// valid range gives 206 with Content-Range, or a read callback of unknown length for streams. It
// then adds the headers, records status and bytes, and queues it.
MHD_Result HttpServer::Impl::answer(MHD_Connection* connection, const ExchangePtr& ex)
{
    Response& res = ex->response;
    const bool head = ex->request.method == "HEAD";
    MHD_Response* r = nullptr;
    int status = res.status;
    uint64_t bytes = 0;
    std::string contentRange;
    switch (res.kind) {
    case Response::Kind::Buffer:
        // MUST_COPY makes the library copy the body, so the Response's string is not needed
        // afterwards.
        r = MHD_create_response_from_buffer(res.body.size(), res.body.data(),
                                            MHD_RESPMEM_MUST_COPY);
        bytes = res.body.size();
        break;
    case Response::Kind::File: {
        const int fd = ::open(res.filePath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st
        {
        };
        // A file that cannot be opened or stat'ed answers 404 directly; status stays 0, so no
        // completion is reported.
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            return queueText(connection, 404, "Not found");
        }
        uint64_t from = 0;
        uint64_t length = uint64_t(st.st_size);
        // One range answers 206; several (media elements never ask for them) get
        // the whole file, as a server may.
        if (status == -1 && ex->request.ranges.size() == 1) {
            // Only a closed range inside the file counts: for a 1000-byte file (0,99) gives "bytes
            // 0-99/1000" and length 100, while (200,-1), (-1,50) or (0,1000) fail the test and the
            // whole file goes out.
            const auto [first, last] = ex->request.ranges.front();
            if (first >= 0 && last >= first && uint64_t(last) < length) {
                from = uint64_t(first);
                contentRange = "bytes " + std::to_string(first) + '-' + std::to_string(last) + '/' +
                               std::to_string(length);
                length = uint64_t(last - first + 1);
                status = 206;
            }
        }
        // From here the library owns fd and closes it with the response; when creation fails it is
        // closed below.
        r = MHD_create_response_from_fd_at_offset64(length, fd, int64_t(from));
        bytes = length;
        if (!r)
            ::close(fd);
        break;
    }
    case Response::Kind::Paced:
    case Response::Kind::Blocking:
        // Unknown size, with reads of at most 16 KiB; the library passes the Stream closure to the
        // read callback and gives it to freeStream at the end.
        r = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 16 * 1024,
            res.kind == Response::Kind::Paced ? &Impl::readPaced : &Impl::readBlocking,
            new Stream{this, ex}, &Impl::freeStream);
        break;
    }
    // MHD_NO makes the library end the request.
    if (!r)
        return MHD_NO;
    // A status of -1 becomes 200; a file range has already made it 206.
    if (status == -1)
        status = 200;
    if (!res.contentType.empty())
        MHD_add_response_header(r, "Content-Type", res.contentType.c_str());
    if (!contentRange.empty())
        MHD_add_response_header(r, "Content-Range", contentRange.c_str());
    for (const auto& [name, value] : res.headers) {
        // Refused by the library when a value holds a line break: dropped, never sent.
        MHD_add_response_header(r, name.c_str(), value.c_str());
    }
    ex->status = status;
    ex->bytes = head ? 0 : bytes; // streams count what they send
    const MHD_Result result = MHD_queue_response(connection, unsigned(status), r);
    // Released right after queuing; the queued connection keeps the response it needs.
    MHD_destroy_response(r);
    return result;
}

// Each worker takes queued exchanges in order and runs the handler, and for blocking answers the
// provider, on the same thread, so a blocking stream holds its worker until it ends. It returns
// only once stopping is set and the queue is empty.
void HttpServer::Impl::workerLoop()
{
    for (;;) {
        ExchangePtr ex;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return !queue.empty() || stopping; });
            if (queue.empty())
                return;
            ex = std::move(queue.front());
            queue.pop_front();
        }
        handleOn(ex);
        if (ex->response.kind == Response::Kind::Blocking)
            runBlockingProvider(ex);
    }
}

// Wakes at least every 250 ms, or sooner for the earliest paced rest, resumes each due paced
// stream and, about every 200 ms, shuts down sockets whose next request head is late.
void HttpServer::Impl::timerLoop()
{
    std::unique_lock lock(mutex);
    auto lastScan = Clock::now();
    while (!stopping) {
        auto until = Clock::now() + std::chrono::milliseconds(250);
        if (!timers.empty())
            until = std::min(until, timers.begin()->first);
        // readPaced and stop() notify wake, so an earlier timer or the stop is seen at once.
        wake.wait_until(lock, until);
        const auto now = Clock::now();
        std::vector<MHD_Connection*> due;
        while (!timers.empty() && timers.begin()->first <= now) {
            ExchangePtr ex = timers.begin()->second;
            timers.erase(timers.begin());
            // A stream already resumed or finished gives null and is skipped.
            if (MHD_Connection* c = takeSuspended(ex.get()))
                due.push_back(c);
        }
        if (!due.empty()) {
            // Resumed without the mutex, as takeSuspended requires.
            lock.unlock();
            for (MHD_Connection* c : due)
                resume(c);
            lock.lock();
        }
        if (now - lastScan < std::chrono::milliseconds(200))
            continue;
        lastScan = now;
        // A request head that does not complete in time: the socket is shut down,
        // and the network thread closes the connection when it sees that.
        const auto limit = std::chrono::seconds(options.requestTimeoutSeconds);
        // Sockets in a request are left alone, because their handler is running or their answer is
        // going out.
        for (Connection* conn : connections) {
            if (!conn->inRequest && !conn->cut && conn->fd >= 0 &&
                now - conn->waitingSince > limit) {
                conn->cut = true;
                ::shutdown(conn->fd, SHUT_RDWR);
            }
        }
    }
}

namespace {

// Hands the library as much of a stream's waiting bytes as it asks for.
ssize_t takePending(Exchange& ex, char* buf, size_t max)
{
    // Moves up to max bytes into the library's buffer and advances offset and the sent count: with
    // 300 pending and max 16384 it returns 300 and empties pending.
    const size_t n = std::min(max, ex.pending.size());
    memcpy(buf, ex.pending.data(), n);
    ex.pending.erase(0, n);
    ex.offset += n;
    ex.bytes += n;
    return ssize_t(n);
}

} // namespace

// Read callback for paced streams, on the network thread. When nothing waits it asks the provider
// for more at the current offset; bytes go out at once, and a finished provider ends the stream. A
// call that gives nothing suspends the connection with a timer and returns 0.
ssize_t HttpServer::Impl::readPaced(void* cls, uint64_t, char* buf, size_t max)
{
    auto* stream = static_cast<Stream*>(cls);
    Impl* self = stream->self;
    Exchange& ex = *stream->ex;
    {
        std::lock_guard lock(self->mutex);
        if (self->stopping)
            return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    // Only this thread touches a paced stream's bytes.
    if (ex.pending.empty() && !ex.ended) {
        // Reset on each call, so an earlier pause does not carry over.
        ex.pauseMs = 0;
        DataSink sink;
        sink.write = [&ex](const char* data, size_t length) {
            ex.pending.append(data, length);
            return true;
        };
        sink.done = [&ex] { ex.ended = true; };
        // A pause of 0 or less still counts as asked, as 1 ms, raised to 10 ms below.
        sink.pause = [&ex](int ms) { ex.pauseMs = std::max(ms, 1); };
        // A false return aborts the response with an error.
        if (!ex.response.provider(ex.offset, sink))
            return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    if (!ex.pending.empty())
        return takePending(ex, buf, max);
    if (ex.ended)
        return MHD_CONTENT_READER_END_OF_STREAM;
    // Nothing yet: the connection rests until the timer wakes it.
    std::lock_guard lock(self->mutex);
    self->suspend(stream->ex);
    // pause(50) rests 50 ms; pause(3), or no pause at all, rests 10 ms.
    self->timers.emplace(Clock::now() + std::chrono::milliseconds(std::max(ex.pauseMs, 10)),
                         stream->ex);
    self->wake.notify_all();
    return 0;
}

// Read callback for blocking streams: drains pending under the mutex and wakes the producer for
// room. With nothing waiting it ends the stream once the producer has ended or failed, and
// otherwise suspends until the producer's next write resumes it.
ssize_t HttpServer::Impl::readBlocking(void* cls, uint64_t, char* buf, size_t max)
{
    auto* stream = static_cast<Stream*>(cls);
    Impl* self = stream->self;
    Exchange& ex = *stream->ex;
    std::lock_guard lock(self->mutex);
    if (self->stopping)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    // Waiting bytes go out before ended is checked, so bytes written before the end are still
    // sent.
    if (!ex.pending.empty()) {
        const ssize_t n = takePending(ex, buf, max);
        ex.room.notify_all();
        return n;
    }
    if (ex.ended)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (ex.failed)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    // The producer resumes the connection with its next bytes.
    self->suspend(stream->ex);
    return 0;
}

HttpServer::HttpServer(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

// Once serve() has returned, listenFd is -1; a socket that was bound but never served is closed
// here.
HttpServer::~HttpServer()
{
    stop();
    if (d->listenFd >= 0 && !d->running)
        ::close(d->listenFd);
}

// Opens a non-blocking listening socket on a numeric IPv4 or IPv6 address and returns the port
// actually bound, so port 0 picks a free one; 0 means failure, a non-numeric address included.
quint16 HttpServer::bind(const QString& address, quint16 port)
{
    const QHostAddress host(address);
    sockaddr_storage addr{};
    socklen_t length = 0;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof *in;
    } else if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in = reinterpret_cast<sockaddr_in6*>(&addr);
        in->sin6_family = AF_INET6;
        in->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        memcpy(&in->sin6_addr, bytes.c, 16);
        length = sizeof *in;
    } else {
        return 0;
    }
    const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    const int one = 1;
    // Lets a restart bind the port while old connections linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (addr.ss_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 || ::listen(fd, 1024) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        ::close(fd);
        return 0;
    }
    quint16 actual = 0;
    // Only the port is needed from the bound address.
    numericAddress(reinterpret_cast<sockaddr*>(&bound), &actual);
    d->listenFd = fd;
    return actual;
}

// Blocks while the server runs: starts the library on the bound socket, starts the workers and the
// timer, and waits for stop(). It then stops new connections, resumes every suspended connection
// so it ends, joins the threads, waits for resumes still due, stops the library and waits for own
// threads. Returns false when not bound or when the library fails to start.
bool HttpServer::serve()
{
    if (d->listenFd < 0)
        return false;
    const Options& o = d->options;
    {
        std::lock_guard lock(d->mutex);
        // A stop() made before serve() makes it return at once.
        if (d->stopRequested)
            return true;
    }
    // One internal epoll thread runs every library callback; suspend and resume must be enabled
    // for the resting connections.
    d->daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &Impl::onRequest, d.get(), MHD_OPTION_LISTEN_SOCKET, d->listenFd,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, o.connectionMemory, MHD_OPTION_CONNECTION_LIMIT,
        o.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT, o.idleTimeoutSeconds,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, d.get(), MHD_OPTION_NOTIFY_CONNECTION,
        &Impl::onConnection, d.get(), MHD_OPTION_URI_LOG_CALLBACK, &Impl::onTarget, d.get(),
        MHD_OPTION_END);
    if (!d->daemon) {
        d->log(QStringLiteral("the HTTP service could not start"));
        return false;
    }
    std::vector<std::thread> workers;
    // At least one worker, even when workerThreads is 0 or less.
    for (int i = 0; i < std::max(1, o.workerThreads); ++i)
        workers.emplace_back([this] { d->workerLoop(); });
    std::thread timer([this] { d->timerLoop(); });
    d->running = true;

    std::unique_lock lock(d->mutex);
    d->wake.wait(lock, [this] { return d->stopRequested; });
    lock.unlock();
    // No new connections; every resting connection is woken so that it ends (the
    // library must not be stopped with suspended connections).
    const int listenFd = MHD_quiesce_daemon(d->daemon);
    std::vector<MHD_Connection*> resting;
    lock.lock();
    // Set together with emptying suspended and timers, so no later takeSuspended finds a
    // connection and every producer and read callback ends.
    d->stopping = true;
    for (auto& [ex, ptr] : d->suspended) {
        ex->suspended = false;
        resting.push_back(ex->connection);
    }
    d->suspended.clear();
    d->timers.clear();
    d->wake.notify_all();
    lock.unlock();
    // Taken directly rather than through takeSuspended, so these resumes are not counted in
    // resuming.
    for (MHD_Connection* c : resting)
        MHD_resume_connection(c);
    for (auto& w : workers)
        w.join();
    timer.join();
    lock.lock();
    // Waits until resumes taken before the stop have been made.
    d->wake.wait(lock, [this] { return d->resuming == 0; });
    lock.unlock();
    // Workers that finished meanwhile resumed nothing (stopping); give the network
    // thread a moment to end the woken connections.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    MHD_stop_daemon(d->daemon);
    d->daemon = nullptr;
    // Quiescing handed the listening socket back; it is closed here.
    if (listenFd >= 0)
        ::close(listenFd);
    d->listenFd = -1;
    lock.lock();
    // Threads of their own (relayed streams) see the stop and end soon.
    d->wake.wait(lock, [this] { return d->ownThreads == 0; });
    d->running = false;
    return true;
}

// Only flags the stop and wakes serve(), which does the work; it can be called before serve() as
// well as from the destructor.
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
