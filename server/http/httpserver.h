#pragma once

#include "http/request.h"
#include "http/response.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace zavrek::server::http {

// An event-driven HTTP/1.1 server on libmicrohttpd: one network thread polls every
// connection with epoll, so idle and slow connections cost a socket and a bounded
// buffer, never a thread. Requests are handled on a pool of a few worker threads
// (routes may take a while: a large menu, a playlist read), requests that need a
// thread of their own (a relayed stream) on a second pool of one thread each;
// paced streams are woken by a timer.
class HttpServer
{
public:
    struct Options
    {
        // Whole request heads (request line and header fields) above this are
        // refused with 431 while they are still arriving; it is also the memory
        // a connection may hold for its request and answer head.
        size_t connectionMemory = 32 * 1024;
        qsizetype maxTargetBytes = 8 * 1024;
        qsizetype maxHeaderBytes = 16 * 1024;
        qsizetype maxHeaderCount = 64;
        // Query fields ("&"-separated) a target may hold; no route reads more
        // than a few.
        qsizetype maxQueryFields = 100;
        quint64 maxBodyBytes = 64 * 1024;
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
        // Called once an answer has gone out (or the exchange ended): for the
        // access log. A request refused before its head was read has only its
        // target and remote address.
        std::function<void(const Request&, int status, quint64 bytes)> completed;
        std::function<void(const QString&)> log;
    };

    explicit HttpServer(Options options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens (port 0: any free one) and answers from then on. Returns the port,
    // 0 on failure.
    quint16 bind(const QString& address, quint16 port);
    // Blocks the calling thread until stop(), then ends every exchange.
    bool serve();
    // Safe from any thread.
    void stop();
    bool isRunning() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace zavrek::server::http
