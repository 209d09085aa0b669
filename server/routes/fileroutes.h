#pragma once

#include "http/request.h"
#include "http/response.h"
#include "routes/context.h"
#include "routes/streamroutes.h"

#include <QString>

namespace zavrek::server::routes {

// Files of the data and vendor folders, byte ranges included, and the pages' own
// scripts. Nothing outside a folder is ever served: no "..", no encoded
// separators, no dot-named parts, no links that lead out, never the server's own
// files.
class FileRoutes final
{
public:
    explicit FileRoutes(Context& context) : m_context(context), m_streams(context) {}
    Q_DISABLE_COPY_MOVE(FileRoutes)

    // A file of the data or vendor folder by the address's `rest` after the folder's
    // name; a 404 page for anything else.
    void serveData(const http::Request& req, http::Response& res, const QByteArray& rest);
    void serveVendor(const http::Request& req, http::Response& res, const QByteArray& rest);
    // An asset by its name: the address carries the script's digest, so it keeps long.
    void serveAsset(const http::Request& req, http::Response& res, const QByteArray& rest);

    // The canonical path of a file inside `root`, or empty; `relativeOut` gets the
    // decoded relative path when it is well-formed.
    static QString fileInside(const QString& root, const QString& rawRelative,
                              QString* relativeOut = nullptr);

private:
    bool serveFile(const QString& root, const QString& rawRelative, http::Response& res);

    Context& m_context;
    StreamRoutes m_streams;
};

} // namespace zavrek::server::routes
