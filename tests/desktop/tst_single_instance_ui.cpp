// The running program takes addresses to open over the session bus (a test bus of
// its own): one with a line break or another control character is refused with an
// error that says why, and nothing is opened; a later start that hands such an
// address over is told so, and starts no second program.
#include "desktop/singleinstance.h"
#include "support/privatesessionbus.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

class TestSingleInstanceUi final : public QObject
{
    Q_OBJECT

private:
    SingleInstance m_instance;

    // Calls Open as another program would, from a connection of its own, while
    // this one keeps answering.
    QDBusMessage callOpen(const QString& location)
    {
        QDBusMessage reply;
        bool done = false;
        std::thread caller([&] {
            QDBusConnection other = QDBusConnection::connectToBus(
                QDBusConnection::SessionBus, QStringLiteral("tst-single-instance-caller"));
            QDBusMessage call = QDBusMessage::createMethodCall(
                SingleInstance::serviceName(), SingleInstance::objectPath(),
                SingleInstance::serviceName(), QStringLiteral("Open"));
            call << location;
            reply = other.call(call, QDBus::Block, 10000);
            done = true;
        });
        waitFor([&] { return done; }, 15000);
        caller.join();
        QDBusConnection::disconnectFromBus(QStringLiteral("tst-single-instance-caller"));
        return reply;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(m_instance.claim());
    }

    void controlCharactersAreRefused_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("opened");
        QTest::newRow("address") << QStringLiteral("http://127.0.0.1:9/1.ts") << true;
        QTest::newRow("Turkish file name") << QStringLiteral("/srv/Kanallar ğüşıöç.m3u") << true;
        QTest::newRow("line break")
            << QStringLiteral("http://127.0.0.1:9/1.ts\n#EXTINF:-1,x\nfile:///etc/passwd") << false;
        QTest::newRow("carriage return") << QStringLiteral("http://127.0.0.1:9/1.ts\rx") << false;
        QTest::newRow("escape") << QStringLiteral("/srv/\x1b]0;x\x07.m3u") << false;
        QTest::newRow("C1 next line") << QString::fromUtf16(u"http://127.0.0.1:9/\u0085x") << false;
    }
    void controlCharactersAreRefused()
    {
        QFETCH(QString, location);
        QFETCH(bool, opened);
        QSignalSpy requested(&m_instance, &SingleInstance::openRequested);
        const QDBusMessage reply = callOpen(location);
        if (opened) {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(requested.size(), 1);
            QCOMPARE(requested.first().first().toString(), location);
            return;
        }
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QVERIFY2(reply.errorMessage().contains(QLatin1String("control character")),
                 qPrintable(reply.errorMessage()));
        QCoreApplication::processEvents();
        QCOMPARE(requested.size(), 0);
    }

    // A second start hands over what it was given: a refused address counts as
    // answered (no second program for it), and the rest still arrives.
    void aRefusedAddressIsAnsweredOnHandOver()
    {
        QSignalSpy requested(&m_instance, &SingleInstance::openRequested);
        bool handed = false;
        bool done = false;
        std::thread second([&] {
            handed = SingleInstance::handOver(
                {QStringLiteral("http://127.0.0.1:9/a.ts\nhttp://127.0.0.1:9/b.ts"),
                 QStringLiteral("http://127.0.0.1:9/c.ts")});
            done = true;
        });
        waitFor([&] { return done; }, 15000);
        second.join();
        QVERIFY(handed);
        QVERIFY(waitFor([&] { return requested.size() == 1; }, 5000));
        QCOMPARE(requested.first().first().toString(), QStringLiteral("http://127.0.0.1:9/c.ts"));
    }
};

int main(int argc, char** argv)
{
    PrivateSessionBus bus;
    QCoreApplication app(argc, argv);
    TestSingleInstanceUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance_ui.moc"
