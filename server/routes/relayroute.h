#pragma once

#include "content/channel.h"
#include "http/request.h"
#include "http/response.h"
#include "routes/context.h"

#include <QString>
#include <QUrl>

namespace zavrek::server::routes {

// "/relay": a provider's stream fetched for the page, with the channel's user
// agent and referrer, named by the channel's id or by a handle of the server's
// (relay/relay.h). It answers media and playlist types only (anything else as
// application/octet-stream), in a sandbox (Content-Security-Policy), so nothing
// a provider sends runs as this server's page. It waits for the host: each
// request runs on a thread of its own.
class RelayRoute final
{
public:
    explicit RelayRoute(Context& context) : m_context(context) {}
    Q_DISABLE_COPY_MOVE(RelayRoute)

    static bool isRelay(const http::Request& req) { return req.rawPath() == "/relay"; }
    void serve(const http::Request& req, http::Response& res);

    // Whether the page gets the channel's stream through the relay only: a
    // provider's address that holds a secret, or a stream that needs a user agent
    // or referrer of its own.
    static bool mustRelay(const Channel& channel);
    // What the player page opens for a channel: the relay's address of the
    // channel where it must be relayed, else the stream's own.
    QString streamAddress(const Channel& channel) const;
    // Where the player page turns when the stream's host refuses its scripts; empty
    // when the stream needs no such thing.
    QString fallbackAddress(const Channel& channel) const;
    // The type the relay answers with for the provider's `Content-Type` of
    // `target`.
    static QByteArray answerType(const QString& given, const QUrl& target);

private:
    Context& m_context;
};

} // namespace zavrek::server::routes
