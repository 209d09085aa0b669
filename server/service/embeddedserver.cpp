#include "service/embeddedserver.h"

#include "service/contentserver.h"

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
    if (server->bind() == 0)
        return false;
    m_server = std::move(server);
    m_host = options.listenAddress;
    ContentServer* raw = m_server.get();
    // Bound means answering; the thread only waits for stop() and then ends the
    // exchanges.
    m_thread = std::thread([raw] { raw->serve(); });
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

void EmbeddedServer::setLists(const QList<ListSource>& lists)
{
    if (m_server)
        m_server->setLists(lists);
}

void EmbeddedServer::refreshList(const QString& id)
{
    if (m_server)
        m_server->refreshList(id);
}

QList<ListStatus> EmbeddedServer::listStatuses() const
{
    return m_server ? m_server->listStatuses() : QList<ListStatus>{};
}

QString EmbeddedServer::baseUrl() const
{
    if (!m_server)
        return {};
    const QString host = m_host.contains(u':') ? u'[' + m_host + u']' : m_host;
    return QStringLiteral("http://%1:%2").arg(host).arg(m_server->port());
}

} // namespace zavrek::server
