/*
 * Runs a ContentServer inside the program. start() copies the options and, in ProgramOnly mode,
 * makes a fresh access key. It binds on the calling thread and only then hands the blocking
 * serve() to a thread of its own, so start() returns with the port already answering. stop() tells
 * the server to stop, joins that thread and drops the server and its key; every other method
 * answers empty or zero while no server is held. The key reaches clients as a cookie, or as a
 * token inside a one-use watch address.
 */
#include "service/embeddedserver.h"

#include "routes/accessgate.h"
#include "service/contentserver.h"

#include <QThread>
#include <QUrl>

namespace zavrek::server {

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer()
{
    stop();
}

bool EmbeddedServer::start(const ServerOptions& given, Access access)
{
    if (m_server)
        return false;
    ServerOptions options = given;
    // Any key the caller's options carry is dropped: Open runs with none, ProgramOnly with this
    // run's own.
    options.accessKey.clear();
    if (access == Access::ProgramOnly) {
        options.accessKey = routes::randomKey();
        // A conversion may take a whole core; the program's server is no freer than
        // the standalone one.
        if (options.maxConversions <= 0)
            options.maxConversions = QThread::idealThreadCount();
    }
    auto server = std::make_unique<ContentServer>(options);
    // A failed bind leaves m_server null, so a later start() may try again.
    if (server->bind() == 0)
        return false;
    m_server = std::move(server);
    m_host = options.listenAddress;
    m_key = options.accessKey;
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
    // stop() must come before the join: serve() only returns once the server is told to stop, so
    // joining first would wait forever.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_key.clear();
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

QByteArray EmbeddedServer::accessKey() const
{
    return m_key;
}

QNetworkCookie EmbeddedServer::accessCookie() const
{
    if (m_key.isEmpty())
        return QNetworkCookie();
    QNetworkCookie cookie(routes::AccessGate::cookieName, m_key);
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    // Only for the server's own origin: no domain, so no other host gets it.
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
    return cookie;
}

QString EmbeddedServer::oneUseAddress(const QString& channelId)
{
    if (!m_server || channelId.isEmpty())
        return {};
    // The channel id is percent-encoded; the token is added only when the server holds a key, so
    // an open server gets a plain address.
    QByteArray query = "c=" + QUrl::toPercentEncoding(channelId);
    const QByteArray token = m_server->issueOnce(channelId);
    if (!token.isEmpty())
        query += QByteArray("&") + routes::AccessGate::onceField + '=' + token;
    return baseUrl() + QStringLiteral("/watch?") + QString::fromLatin1(query);
}

} // namespace zavrek::server
