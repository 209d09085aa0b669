#pragma once

#include "http/request.h"
#include "http/response.h"

#include <QByteArray>
#include <QMutex>

namespace zavrek::server::http {

// gzip (RFC 1952) of `data`; empty when zlib fails.
QByteArray gzip(const QByteArray& data);

// Whether an Accept-Encoding header takes gzip ("gzip;q=0" refuses it).
bool acceptsGzip(const QByteArray& acceptEncoding);

// Compresses text answers for clients that take gzip: a menu of tens of thousands
// of channels is megabytes of markup that shrinks to a fraction. Answers that
// carry an ETag are the same bytes whenever they carry the same tag, so their
// compressed form is kept: a large page costs one compression, not one per request.
class Compressor
{
public:
    // Answers smaller than this cost more in framing than they save.
    static constexpr qsizetype minimumBytes = 1024;

    void apply(const Request& req, Response& res);

    // How many compressions were made (for tests and benchmarks).
    int compressions() const;

private:
    QByteArray compressed(const QByteArray& key, const QByteArray& body);

    mutable QMutex m_mutex;
    // By tag and size, the latest last; bounded in bytes.
    QList<QPair<QByteArray, QByteArray>> m_kept;
    qsizetype m_keptBytes = 0;
    int m_compressions = 0;
};

} // namespace zavrek::server::http
