// The helper that starts a standalone server for the tests: the port it hands back
// must be the server's own. A listener of any other process there (a stray server
// of an earlier test, a process the server left behind, whoever took the port)
// would have a test check the wrong server and pass.
//
// The program started is this test itself, as a stand-in server
// ("--listen ADDR:PORT ROLE"): it listens, or has another process listen on the
// address it was given and listens on nothing itself.
#include "support/standaloneserver.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Stand-ins end by themselves even if nobody stops them.
constexpr int standInLifeMs = 20000;

int standIn(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString listen = QString::fromLocal8Bit(argv[2]);
    const QByteArray role = argv[3];
    QTimer::singleShot(standInLifeMs, &app, &QCoreApplication::quit);
    if (role == "listens") {
        const auto colon = listen.lastIndexOf(u':');
        QTcpServer server;
        if (!server.listen(QHostAddress(listen.left(colon)),
                           quint16(listen.mid(colon + 1).toUInt())))
            return 1;
        QObject::connect(&server, &QTcpServer::newConnection, [&server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                socket->write("pid " + QByteArray::number(QCoreApplication::applicationPid()) +
                              '\n');
                socket->disconnectFromHost();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return app.exec();
    }
    // Another process takes the address; this one listens on nothing.
    qint64 stray = 0;
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--listen"), listen, QStringLiteral("listens")},
                                 {}, &stray))
        return 1;
    std::printf("stray %lld\n", stray);
    std::fflush(stdout);
    if (role == "another-listens-and-exits")
        return 0;
    return app.exec();
}

// The pid a stand-in greets with on `port`, 0 when nothing answers there.
qint64 listenerOn(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return 0;
    QByteArray greeting;
    while (!greeting.contains('\n') && socket.waitForReadyRead(2000))
        greeting += socket.readAll();
    return greeting.startsWith("pid ") ? greeting.mid(4).trimmed().toLongLong() : 0;
}

} // namespace

class TestServerStandalone : public QObject
{
    Q_OBJECT

private slots:
    void portIsTheChildsOwn_data();
    void portIsTheChildsOwn();
};

void TestServerStandalone::portIsTheChildsOwn_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("childListens");
    QTest::newRow("the child listens") << QStringLiteral("listens") << true;
    QTest::newRow("another process listens, the child runs")
        << QStringLiteral("another-listens") << false;
    QTest::newRow("another process listens, the child ended")
        << QStringLiteral("another-listens-and-exits") << false;
}

void TestServerStandalone::portIsTheChildsOwn()
{
    QFETCH(QString, role);
    QFETCH(bool, childListens);
    QProcess child;
    const quint16 port =
        startStandaloneServer(child, QCoreApplication::applicationFilePath(), {role}, 5000);
    // Whatever the outcome, the stand-ins go.
    const auto cleanup = qScopeGuard([&] {
        child.waitForReadyRead(200);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("stray "))
                ::kill(pid_t(line.mid(6).toLongLong()), SIGTERM);
        }
        child.kill();
        child.waitForFinished(5000);
    });
    if (!childListens) {
        QVERIFY2(port == 0, qPrintable(QStringLiteral("port %1 was taken for the server's; the "
                                                      "process listening there is %2, the "
                                                      "server is %3")
                                           .arg(port)
                                           .arg(listenerOn(port))
                                           .arg(child.processId())));
        return;
    }
    QVERIFY(port != 0);
    QCOMPARE(listenerOn(port), child.processId());
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--listen") == 0)
        return standIn(argc, argv);
    QCoreApplication app(argc, argv);
    TestServerStandalone test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_standalone.moc"
