#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts the standalone server `program` on a free loopback port, `args` after its
// --listen, and lets events run until the port takes connections. The port; 0 when
// no port was free or the server did not start or answer within `timeoutMs`.
quint16 startStandaloneServer(QProcess& server, const QString& program, const QStringList& args,
                              int timeoutMs = 15000);
