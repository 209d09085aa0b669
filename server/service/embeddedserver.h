#pragma once

#include "service/serveroptions.h"

#include <QByteArray>
#include <QNetworkCookie>
#include <QString>

#include <memory>
#include <thread>

namespace zavrek::server {

class ContentServer;

// The reference server running inside the program: its own thread, loopback only
// by default, a free port. Use baseUrl() for the content, ticker and video bases.
//
// It serves the program alone: every other local process could reach its port, and
// its answers hold the user's channels and their providers' addresses. Each run
// makes a secret of its own; a request without it is answered 403 and nothing else.
// The program's web engine carries it as a cookie (accessCookie(), put into the
// profile before any page loads), a native player as a header (keyHeader), an
// external player gets a one-use address (oneUseAddress()).
class EmbeddedServer
{
public:
    enum class Access
    {
        ProgramOnly,
        // Every client, as the standalone server: for tests that stand in for a
        // provider or for the standalone server.
        Open
    };
    static constexpr const char* keyHeader = "X-Zavrek-Key";

    EmbeddedServer();
    ~EmbeddedServer(); // stops the server
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Binds and starts answering before it returns. False when the socket cannot be
    // bound or the server already runs. The program's server (ProgramOnly) limits
    // conversions to one per core unless the options set a limit of their own.
    bool start(const ServerOptions& options = ServerOptions::defaults(),
               Access access = Access::ProgramOnly);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", no trailing slash; empty when not running.
    QString baseUrl() const;

    // As ContentServer's; nothing happens while the server is not running (start()
    // takes the lists of its options).
    void setLists(const QList<ListSource>& lists);
    void refreshList(const QString& id);
    QList<ListStatus> listStatuses() const;

    // This run's secret; empty when the server is open or not running.
    QByteArray accessKey() const;
    // The secret as the HttpOnly cookie for the server's origin (baseUrl()); a null
    // cookie when there is none.
    QNetworkCookie accessCookie() const;
    // An address of this server, holding no password, for an external player: it
    // admits the first request within about 30 seconds, for that channel's stream
    // only, and the requests that follow from that player for the same stream
    // (playlist reloads, segments) while they keep coming. Each call makes a new
    // one. Empty when the server is not running or the id is empty; when the server is
    // open, an address without a token.
    QString oneUseAddress(const QString& channelId);

    // The running server, for tests; null when not running.
    ContentServer* server() const { return m_server.get(); }

private:
    std::unique_ptr<ContentServer> m_server;
    std::thread m_thread;
    QString m_host;
    QByteArray m_key;
};

} // namespace zavrek::server
