#include "support/standaloneserver.h"

#include "support/waitfor.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

quint16 startStandaloneServer(QProcess& server, const QString& program, const QStringList& args,
                              int timeoutMs)
{
    quint16 port = 0;
    {
        // A port the system hands out is free; given back, the server takes it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 0;
        port = probe.serverPort();
    }
    server.start(program,
                 QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)} +
                     args);
    if (!server.waitForStarted())
        return 0;
    const bool answers = waitFor(
        [&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        },
        timeoutMs);
    return answers ? port : 0;
}
