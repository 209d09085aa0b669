#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zavrek::server::http {

// Byte ranges as asked for: (first, last), -1 where a side was left open.
using Ranges = std::vector<std::pair<ssize_t, ssize_t>>;
using Fields = std::vector<std::pair<std::string, std::string>>;

// What a route sees of a request. The member names follow the HTTP library the
// server used before, so the routes read as they did.
struct Request
{
    std::string method;
    std::string version;
    std::string target; // as sent: percent-encoded, query included
    std::string path;   // the target's path, decoded
    Fields headers;     // as received, names as sent
    Fields params;      // the query, decoded ('+' is a blank)
    Ranges ranges;      // from "Range: bytes=..."
    std::string remoteAddress;
    std::string localAddress; // where the connection came in
    quint16 localPort = 0;

    bool has_header(const char* name) const;
    // The index-th value of a header (names without regard to case), or empty.
    std::string get_header_value(const char* name, size_t index = 0) const;
    size_t get_header_value_count(const char* name) const;
    bool has_param(const char* name) const;
    std::string get_param_value(const char* name) const;
};

// Where a streamed answer's bytes go.
struct DataSink
{
    // False once the listener is gone or the server stops.
    std::function<bool(const char* data, size_t length)> write;
    // The answer is complete.
    std::function<void()> done;
    // Only for paced providers: nothing to send now, ask again after `ms`.
    std::function<void(int ms)> pause;
};

// Called for the next piece of an answer from `offset` on; false ends it as failed.
using ContentProvider = std::function<bool(size_t offset, DataSink& sink)>;

struct Response
{
    // -1: 200, or 206 for a file asked for in one range.
    int status = -1;
    Fields headers;
    std::string body;
    std::string contentType;

    void set_header(const std::string& name, const std::string& value);
    void set_content(const std::string& content, const std::string& type);
    // A file, in the (already clipped) ranges of the request when there is one.
    void set_file_content(const std::string& path, const std::string& type);
    // An endless answer from a provider that never blocks: it runs on the network
    // thread and, when it has nothing to send yet, calls sink.pause().
    void set_content_provider(const std::string& type, ContentProvider provider);
    // An endless answer from a provider that may block (waiting for an upstream
    // host): it runs on the thread that handled the request, which must then be a
    // thread of its own (HttpServer::Options::ownThread).
    void set_chunked_content_provider(const std::string& type, ContentProvider provider);

    enum class Kind
    {
        Buffer,
        File,
        Paced,
        Blocking
    };
    Kind kind = Kind::Buffer;
    std::string filePath;
    ContentProvider provider;
};

// An event-driven HTTP/1.1 server on libmicrohttpd: one network thread polls every
// connection with epoll, so idle and slow connections cost a socket and a bounded
// buffer, never a thread. Requests are handled on a few worker threads (routes may
// take a while: a large menu, a playlist read), requests that need a thread of
// their own (a relayed stream) on one each; paced streams are woken by a timer.
class HttpServer
{
public:
    struct Options
    {
        // Whole request heads (request line and header fields) above this are
        // refused with 431 while they are still arriving; it is also the memory
        // a connection may hold for its request and answer head.
        size_t connectionMemory = 32 * 1024;
        size_t maxTargetBytes = 8 * 1024;
        size_t maxHeaderBytes = 16 * 1024;
        size_t maxHeaderCount = 64;
        // Query fields ("&"-separated) a target may hold; no route reads more
        // than a few.
        size_t maxQueryFields = 100;
        size_t maxBodyBytes = 64 * 1024;
        unsigned maxConnections = 1000;
        // No byte in either direction for this long closes a connection.
        unsigned idleTimeoutSeconds = 15;
        // A request head must be complete this long after the connection opened or
        // its previous answer went out (so an idle keep-alive connection is closed
        // then at the latest).
        unsigned requestTimeoutSeconds = 10;
        int workerThreads = 4;
        // Requests handled on a thread of their own, at most maxOwnThreads at once
        // (beyond that 503).
        std::function<bool(const Request&)> ownThread;
        int maxOwnThreads = 64;
        // Answers every request; may throw (500).
        std::function<void(const Request&, Response&)> handler;
        // Called once an answer has gone out (or the exchange ended): for the access log.
        std::function<void(const Request&, int status, uint64_t bytes)> completed;
        std::function<void(const QString&)> log;
    };

    explicit HttpServer(Options options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens (port 0: any free one). Returns the port, 0 on failure.
    quint16 bind(const QString& address, quint16 port);
    // Answers requests until stop(); blocks the calling thread.
    bool serve();
    // Safe from any thread.
    void stop();
    bool isRunning() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace zavrek::server::http
