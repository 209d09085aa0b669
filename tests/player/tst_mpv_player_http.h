/*
 * MediaHttpServer answers one request per connection. Each readyRead adds to the bytes saved on
 * the socket until the blank line that ends the headers arrives, then it parses the request line
 * and headers, records a Request, and writes status, headers and body before closing. listen lets
 * the system pick the port and url builds addresses from it. Tests read and clear requests
 * directly to see what the client sent.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// Files of one folder over HTTP/1.0 on 127.0.0.1, with byte ranges (mpv seeks in
// a file by asking for a range), noting each request's path and headers.
class MediaHttpServer final : public QObject
{
public:
    struct Request
    {
        QString path;
        QByteArray userAgent;
        QByteArray referrer;
    };

    // Every accepted socket gets its own read handler and deletes itself once disconnected.
    explicit MediaHttpServer(QString folder) : m_folder(std::move(folder))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Port 0 lets the system choose a free port, which url reads back.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QList<Request> requests;

private:
    void answer(QTcpSocket* socket)
    {
        // Headers that arrived only partly are kept as a dynamic property on the socket between
        // reads.
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        if (!head.contains("\r\n\r\n")) {
            socket->setProperty("head", head);
            return;
        }
        // Split on \n alone, so each line keeps a trailing \r, which trimmed removes below.
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        Request request;
        // The second word of the request line, with any query string cut off.
        request.path = QString::fromLatin1(lines.value(0).split(' ').value(1)).section(u'?', 0, 0);
        qint64 from = 0;
        qint64 to = -1;
        bool ranged = false;
        for (const QByteArray& raw : lines.mid(1)) {
            const QByteArray line = raw.trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "user-agent")
                request.userAgent = value;
            else if (name == "referer")
                request.referrer = value;
            else if (name == "range" && value.startsWith("bytes=")) {
                // bytes=100-199 gives from 100 and to 199; bytes=100- leaves to at -1, meaning up
                // to the end.
                const QList<QByteArray> bounds = value.mid(6).split('-');
                from = bounds.value(0).toLongLong();
                to = bounds.value(1).isEmpty() ? -1 : bounds.value(1).toLongLong();
                ranged = true;
            }
        }
        requests << request;
        QFile file(QDir(m_folder).filePath(request.path.mid(1)));
        // A path containing .. gets a 404 before any file is opened.
        if (request.path.contains(QStringLiteral("..")) || !file.open(QIODevice::ReadOnly)) {
            socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const qint64 size = file.size();
        // An open end or one past the file is clamped to the last byte: bytes=0- on a 1000-byte
        // file serves bytes 0 to 999.
        if (to < 0 || to >= size)
            to = size - 1;
        // A start beyond the last byte is refused with 416 and the file size.
        if (from > to && size > 0) {
            socket->write("HTTP/1.0 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                          QByteArray::number(size) + "\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        file.seek(from);
        const QByteArray body = file.read(to - from + 1);
        // Only two types: playlists by their extension, everything else MPEG-TS.
        const QByteArray type = request.path.endsWith(QStringLiteral(".m3u8"))
                                    ? "application/vnd.apple.mpegurl"
                                    : "video/mp2t";
        // 206 only when a Range header was parsed; otherwise the whole file goes out with 200.
        QByteArray response = (ranged ? "HTTP/1.0 206 Partial Content\r\n" : "HTTP/1.0 200 OK\r\n");
        response += "Content-Type: " + type + "\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n";
        if (ranged)
            response += "Content-Range: bytes " + QByteArray::number(from) + '-' +
                        QByteArray::number(to) + '/' + QByteArray::number(size) + "\r\n";
        // HTTP/1.0 style: closing the connection after the body ends the exchange.
        socket->write(response + "\r\n" + body);
        socket->disconnectFromHost();
    }

    QString m_folder;
    QTcpServer m_server;
};
