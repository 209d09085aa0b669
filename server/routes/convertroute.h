#pragma once

#include "content/channel.h"
#include "content/pages.h"
#include "http/request.h"
#include "http/response.h"
#include "routes/context.h"

#include <QString>

namespace zavrek::server::routes {

// "/convert": a channel's stream converted for the web engine by helpers of
// Debian's ffmpeg (convert::Conversion), one per viewer, for as long as the
// viewer's connection lasts; addresses are signed as the relay's are. It waits
// for the helpers: each request runs on a thread of its own.
// "/convert/status?k=TOKEN": what became of the conversion a page started with
// that token, as JSON, so the page can tell the viewer why it ended.
// "/convert/stop?k=TOKEN": the page that started it goes.
class ConvertRoute final
{
public:
    explicit ConvertRoute(Context& context) : m_context(context) {}
    Q_DISABLE_COPY_MOVE(ConvertRoute)

    static bool isConvert(const http::Request& req) { return req.rawPath() == "/convert"; }
    static bool isStatus(const http::Request& req) { return req.rawPath() == "/convert/status"; }
    static bool isStop(const http::Request& req) { return req.rawPath() == "/convert/stop"; }
    void serve(const http::Request& req, http::Response& res);
    void status(const http::Request& req, http::Response& res);
    void stop(const http::Request& req, http::Response& res);

    // The player page's settings for converting the channel when the engine cannot
    // decode it (a JSON object); empty for channels that never need it.
    QString pageConfig(const Channel& channel, Language lang) const;

private:
    Context& m_context;
};

} // namespace zavrek::server::routes
