#pragma once

#include "service/serveroptions.h"

#include <QString>

#include <memory>
#include <thread>

namespace zavrek::server {

class ContentServer;

// The reference server running inside the program: its own thread, loopback only
// by default, a free port. Use baseUrl() for the content, ticker and video bases.
class EmbeddedServer
{
public:
    EmbeddedServer();
    ~EmbeddedServer(); // stops the server
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Binds and starts answering before it returns. False when the socket cannot be
    // bound or the server already runs.
    bool start(const ServerOptions& options = ServerOptions::defaults());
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

    // The running server, for tests; null when not running.
    ContentServer* server() const { return m_server.get(); }

private:
    std::unique_ptr<ContentServer> m_server;
    std::thread m_thread;
    QString m_host;
};

} // namespace zavrek::server
