/*
 * Serves set pages over a QTcpServer. Each accepted socket gets a readyRead handler that gathers
 * bytes until the end of the request head, records the request target and then writes one 302, 200
 * or 404 answer and disconnects. Pages and redirects are looked up by the path without its query,
 * and a redirect wins when a path has both.
 */
#include "support/loopbackhttpserver.h"

#include <QTcpServer>
#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::listen(const QHostAddress& address)
{
    // Port 0 lets the system pick a free port, which port() then reports.
    return m_server->listen(address, 0);
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_server->serverAddress().toString()).arg(port());
}

void LoopbackHttpServer::setPage(const QString& path, const QByteArray& html)
{
    m_pages.insert(path, html);
}

void LoopbackHttpServer::setRedirect(const QString& path, const QString& to)
{
    m_redirects.insert(path, to);
}

void LoopbackHttpServer::onConnection()
{
    // The loop takes every pending connection, since one newConnection signal may stand for
    // several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A socket is deleted once its peer disconnects.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    // A partial read is kept in a dynamic property on the socket until the blank line after the
    // headers arrives. Any request body is ignored.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (!buffer.contains("\r\n\r\n")) {
        socket->setProperty("buffer", buffer);
        return;
    }
    // "GET /a?b=1 HTTP/1.0" splits into three parts; a malformed line yields an empty target
    // through value(1).
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QString target = QString::fromLatin1(requestLine.value(1));
    m_requests << target;
    // Only the part before '?' selects the answer, so "/a?b=1" is looked up as "/a".
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    QByteArray response;
    // Checked before the pages, so a redirect wins over a page set for the same path.
    if (m_redirects.contains(path)) {
        response = "HTTP/1.0 302 Found\r\nLocation: " + m_redirects.value(path).toUtf8() +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (m_pages.contains(path)) {
        const QByteArray body = m_pages.value(path);
        response = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                   "Cache-Control: no-store\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    } else {
        // The length 9 matches the nine bytes of "not found".
        response = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                   "Connection: close\r\n\r\nnot found";
    }
    socket->write(response);
    // disconnectFromHost waits until the written answer has been sent before it closes the
    // connection.
    socket->disconnectFromHost();
}
