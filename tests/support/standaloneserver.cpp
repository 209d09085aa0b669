#include "support/standaloneserver.h"

#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

quint16 listeningPortOf(qint64 pid)
{
    // The process's sockets, by inode: "/proc/<pid>/fd/N -> socket:[inode]".
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    QSet<QByteArray> inodes;
    for (const QString& fd :
         QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + u'/' + fd);
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QLatin1String("socket:[")) && name.endsWith(u']'))
            inodes.insert(name.mid(8, name.size() - 9).toLatin1());
    }
    if (inodes.isEmpty())
        return 0;
    // "sl local_address rem_address st ... uid timeout inode": st 0A is LISTEN.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "0A" || !inodes.contains(fields[9]))
                continue;
            const QByteArray local = fields[1];
            bool ok = false;
            const uint port = local.mid(local.lastIndexOf(':') + 1).toUInt(&ok, 16);
            if (ok && port > 0 && port <= 65535)
                return quint16(port);
        }
    }
    return 0;
}

quint16 startStandaloneServer(QProcess& server, const QString& program, const QStringList& args,
                              int timeoutMs)
{
    // Port 0: the server takes a free port itself, so there is no moment in which
    // another process could take the one meant for it.
    server.start(program,
                 QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + args);
    if (!server.waitForStarted())
        return 0;
    quint16 port = 0;
    waitFor(
        [&] {
            if (server.state() != QProcess::Running)
                return true;
            port = listeningPortOf(server.processId());
            return port != 0;
        },
        timeoutMs);
    return server.state() == QProcess::Running ? port : 0;
}
