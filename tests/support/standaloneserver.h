#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts the standalone server `program` with `--listen 127.0.0.1:0` and `args`,
// and lets events run until the server itself listens: the port is the one of a
// listening socket among the child's own descriptors, so no other process's
// listener is ever taken for it. 0 when the child did not start, ended, or held
// no listening socket within `timeoutMs`.
quint16 startStandaloneServer(QProcess& server, const QString& program, const QStringList& args,
                              int timeoutMs = 15000);

// The port of a TCP socket that process `pid` listens on (IPv4 or IPv6), 0 when it
// has none or cannot be seen.
quint16 listeningPortOf(qint64 pid);
