#pragma once

// A channel provider on loopback for the list tests: each path answers as told,
// and every request's head is kept, so a test can see what the server asked.

#include "http/compression.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

class ListProvider
{
public:
    struct Answer
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Content-Encoding gzip when the request accepts it.
        bool gzipWhenAsked = false;
        // Head and body are never sent: the request waits for ever.
        bool silent = false;
        // The head and this much of the body, then nothing more.
        qsizetype stallAfter = -1;
        // The body, again and again, without an end.
        bool endless = false;
        // For an endless body: the time between two pieces (a trickle).
        int paceMs = 0;
        // No Content-Length: the body ends where the connection does.
        bool noLength = false;
    };

    struct Seen
    {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    ListProvider()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    const auto end = buffer->indexOf("\r\n\r\n");
                    if (end >= 0 && !s->property("answered").toBool()) {
                        s->setProperty("answered", true);
                        answer(s, buffer->left(end));
                    }
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    bool listen(const QHostAddress& address = QHostAddress::LocalHost)
    {
        return m_server.listen(address);
    }
    QString url(const QByteArray& path) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }
    void set(const QByteArray& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    QList<Seen> seen(const QByteArray& path) const
    {
        QList<Seen> out;
        for (const Seen& s : m_seen) {
            if (s.path == path)
                out << s;
        }
        return out;
    }
    void close() { m_server.close(); }

private:
    void answer(QTcpSocket* s, const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        Seen seen;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        seen.path = first.value(1).split('?').value(0);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].indexOf(':');
            if (colon > 0)
                seen.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                    lines[i].mid(colon + 1).trimmed());
        }
        m_seen << seen;
        const auto found = m_answers.constFind(seen.path);
        Answer a = found == m_answers.constEnd() ? Answer{404, {}, "not here"} : *found;
        if (a.silent)
            return;
        // A 304 only when the request's ETag is the answer's.
        for (const auto& [name, value] : a.headers) {
            if (name.toLower() == "etag" && seen.headers.value("if-none-match") == value) {
                a.status = 304;
                a.body.clear();
            }
        }
        QByteArray body = a.body;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n";
        for (const auto& [name, value] : a.headers)
            out += name + ": " + value + "\r\n";
        if (a.gzipWhenAsked && seen.headers.value("accept-encoding").contains("gzip") &&
            a.status == 200) {
            body = zavrek::server::http::gzip(body);
            out += "Content-Encoding: gzip\r\n";
        }
        if (!a.endless && !a.noLength)
            out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "\r\n";
        if (a.stallAfter >= 0) {
            s->write(out + body.left(a.stallAfter));
            return;
        }
        if (a.endless) {
            s->write(out);
            QPointer<QTcpSocket> socket(s);
            auto* timer = new QTimer(s);
            QObject::connect(timer, &QTimer::timeout, s, [socket, body] {
                // Never more than a few pieces waiting: the reader sets the pace.
                if (socket && socket->bytesToWrite() < 4 * body.size())
                    socket->write(body);
            });
            timer->start(a.paceMs);
            return;
        }
        s->write(out + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<Seen> m_seen;
};
