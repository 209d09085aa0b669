/*
 * Setters that record how an answer goes out: the content, file and provider setters each set kind
 * and contentType, leaving the other kinds' fields as they were.
 */
#include "http/response.h"

namespace zavrek::server::http {

void Response::setHeader(const QByteArray& name, const QByteArray& value)
{
    // Appends, so setting one name twice sends both values.
    headers.append({name, value});
}

void Response::setContent(const QByteArray& content, const QByteArray& type)
{
    kind = Kind::Buffer;
    body = content;
    contentType = type;
}

void Response::setFile(const QString& path, const QByteArray& type)
{
    kind = Kind::File;
    filePath = path;
    contentType = type;
}

void Response::setPacedProvider(const QByteArray& type, ContentProvider p)
{
    kind = Kind::Paced;
    contentType = type;
    provider = std::move(p);
}

void Response::setBlockingProvider(const QByteArray& type, ContentProvider p)
{
    kind = Kind::Blocking;
    contentType = type;
    provider = std::move(p);
}

} // namespace zavrek::server::http
