#pragma once

#include "http/request.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace zavrek::server::http {

// Where a streamed answer's bytes go.
struct DataSink
{
    // False once the listener is gone or the server stops.
    std::function<bool(const char* data, qsizetype length)> write;
    // The answer is complete.
    std::function<void()> done;
    // Only for paced providers: nothing to send now, ask again after `ms`.
    std::function<void(int ms)> pause;
};

// Called for the next piece of an answer from `offset` on; false ends it as failed.
using ContentProvider = std::function<bool(qint64 offset, DataSink& sink)>;

struct Response
{
    // -1: 200, or for a file 206 (one range asked for) or 416 (none that fits).
    int status = -1;
    Fields headers;
    QByteArray body;
    QByteArray contentType;

    void setHeader(const QByteArray& name, const QByteArray& value);
    void setContent(const QByteArray& content, const QByteArray& type);
    // A file, opened when the answer goes out; with the status left unset it is cut
    // to the range of the request (206), or answered 416 when no range can be sent.
    void setFile(const QString& path, const QByteArray& type);
    // An endless answer from a provider that never blocks: it runs on the network
    // thread and, when it has nothing to send yet, calls sink.pause().
    void setPacedProvider(const QByteArray& type, ContentProvider provider);
    // An endless answer from a provider that may block (waiting for an upstream
    // host): it runs on the thread that handled the request, which must then be a
    // thread of its own (HttpServer::Options::ownThread).
    void setBlockingProvider(const QByteArray& type, ContentProvider provider);

    enum class Kind
    {
        Buffer,
        File,
        Paced,
        Blocking
    };
    Kind kind = Kind::Buffer;
    QString filePath;
    ContentProvider provider;
};

} // namespace zavrek::server::http
