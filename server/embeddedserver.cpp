/*
 * Runs a ContentServer on a thread of its own. start() binds first, so a port that cannot be taken
 * fails at once, then serves on the thread and waits up to five seconds for the loop to run.
 * stop() and the destructor stop the server, join the thread and drop it.
 */
#include "embeddedserver.h"

#include "contentserver.h"

#include <QThread>

#include <chrono>

namespace zavrek::server {

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer()
{
    stop();
}

bool EmbeddedServer::start(const ServerOptions& options)
{
    if (m_server)
        return false;
    auto server = std::make_unique<ContentServer>(options);
    // A bound port of 0 means the bind failed; m_server stays empty, so start() may be called
    // again.
    if (server->bind() == 0)
        return false;
    m_server = std::move(server);
    m_host = options.listenAddress;
    ContentServer* raw = m_server.get();
    m_thread = std::thread([raw] { raw->serve(); });
    // The socket already accepts connections once bound; waiting for the loop to
    // run keeps stop() right after start() from racing it.
    using namespace std::chrono;
    const auto until = steady_clock::now() + seconds(5);
    while (!raw->isRunning() && steady_clock::now() < until)
        QThread::msleep(1);
    return true;
}

void EmbeddedServer::stop()
{
    if (!m_server)
        return;
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

bool EmbeddedServer::isRunning() const
{
    return m_server && m_server->isRunning();
}

quint16 EmbeddedServer::port() const
{
    return m_server ? m_server->port() : 0;
}

QString EmbeddedServer::baseUrl() const
{
    if (!m_server)
        return {};
    const QString host = m_host.contains(u':') ? u'[' + m_host + u']' : m_host;
    return QStringLiteral("http://%1:%2").arg(host).arg(m_server->port());
}

} // namespace zavrek::server
