#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// A tiny HTTP/1.0 server on loopback for end-to-end tests: it answers each path
// with the page set for it (404 otherwise) and records every request target.
class LoopbackHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackHttpServer)

public:
    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // On another loopback address (127.0.0.2) it stands for a second host.
    bool listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const;
    QString baseUrl() const;

    // Answers requests whose path (query excluded) equals `path`.
    void setPage(const QString& path, const QByteArray& html);
    // Answers requests for `path` with a redirect to `to`.
    void setRedirect(const QString& path, const QString& to);
    // Request targets seen so far ("/path?query"), in arrival order.
    QStringList requests() const { return m_requests; }

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QString, QString> m_redirects;
    QStringList m_requests;
};
