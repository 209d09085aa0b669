#pragma once

// HTTP requests written exactly as given on a loopback connection of their own,
// and the answer read up to the close: for server tests and benchmarks that need
// bytes no client library would send, or the reply's head as it came.

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

namespace rawexchange {

struct Reply
{
    int status = 0;
    QByteArray head; // lower case
    QByteArray body;

    // The value of the header `name` (lower case), empty when it is missing.
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            if (line.startsWith(name + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
};

// A GET of `target` that asks the server to close the connection after its answer.
inline QByteArray getRequest(quint16 port, const QByteArray& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nConnection: close\r\n\r\n";
}

// Connects `socket` to `port` on loopback and writes `request`; false when the
// connection did not come about.
inline bool send(QTcpSocket& socket, quint16 port, const QByteArray& request)
{
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(request);
    return true;
}

inline Reply exchange(quint16 port, const QByteArray& request)
{
    QTcpSocket s;
    if (!send(s, port, request))
        return {};
    QByteArray data;
    while (s.waitForReadyRead(3000) || s.bytesAvailable())
        data += s.readAll();
    Reply r;
    const auto end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    r.head = data.left(end).toLower();
    r.status = data.mid(9, 3).toInt();
    r.body = data.mid(end + 4);
    return r;
}

} // namespace rawexchange
