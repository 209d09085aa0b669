/*
 * Drives the program's screen-awake path from end to end over a private D-Bus. A media report from
 * a fake browser pane goes through MediaController and AwakeKeeper, becomes a hold on
 * DBusScreenAwake, and that object calls a fake desktop (a screen saver or a portal) served on a
 * connection of its own. The fake is moved onto m_serviceThread so that its answers come back
 * asynchronously. Every call it receives is added to a CallLog that each row compares with its
 * expected list. Every round tears down in the same order: client connection, service name, fake
 * back to the test thread, fake deleted, service connection.
 */
#include "desktop/dbusscreenawake.h"
#include "playback/awakekeeper.h"
#include "playback/mediacontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakescreensaver.h"
#include "support/privatesessionbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

// The desktop's side on a bus of the test's own: a screen saver, or a portal,
// answering from a thread of its own (as another process would), recording
// every call it gets.

namespace {

// Request object that a portal Inhibit hands back. Closing it is logged as "Close n", using the
// same number as the Inhibit that created it, so each expected list pairs them as "Inhibit n…",
// "Close n".
class FakePortalRequest final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    FakePortalRequest(CallLog& log, int number) : m_log(log), m_number(number) {}

public slots:
    void Close() { m_log.add(QStringLiteral("Close %1").arg(m_number)); }

private:
    CallLog& m_log;
    int m_number;
};

class FakePortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    // The connection is kept so that each Inhibit can export its request on the same connection
    // the portal is served on.
    FakePortal(CallLog& log, QDBusConnection connection) : m_log(log), m_connection(connection) {}

public slots:
    // Numbers the calls from 1 for each FakePortal. The first call exports a request at
    // ".../request/t/1", logs "Inhibit 1 flags <flags>" and returns that path, on which the client
    // later calls Close.
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options)
    {
        Q_UNUSED(window);
        Q_UNUSED(options);
        ++m_number;
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/t/%1").arg(m_number);
        auto* request = new FakePortalRequest(m_log, m_number);
        // Keeps the request in the portal's thread, which setParent needs, so the request is
        // deleted together with the portal.
        request->moveToThread(thread());
        request->setParent(this);
        // Exported before the path is returned, so a Close that arrives right after the reply
        // finds an object there.
        m_connection.registerObject(path, request, QDBusConnection::ExportAllSlots);
        m_log.add(QStringLiteral("Inhibit %1 flags %2").arg(m_number).arg(flags));
        return QDBusObjectPath(path);
    }

private:
    CallLog& m_log;
    QDBusConnection m_connection;
    int m_number = 0;
};

// Builds the "m"-prefixed JSON report that the fake pane emits, with only status and video
// varying. For example, report("paused", false) yields "status":"paused" and "video":false.
QString report(const QString& status, bool video)
{
    return QStringLiteral("m{\"status\":\"%1\",\"volume\":1,\"muted\":false,\"live\":true,"
                          "\"video\":%2,\"doc\":\"d\"}")
        .arg(status, video ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

class TestScreenAwake final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.isRunning(), "dbus-daemon did not start");
        // Started once for all rows, because each row moves its fake desktop onto this thread.
        m_serviceThread.start();
    }
    void cleanupTestCase()
    {
        // Only stopped after every row has moved its fake back and deleted it.
        m_serviceThread.quit();
        m_serviceThread.wait();
    }

    // Playing, pausing, playing, stopping, playing and leaving the program: the
    // desktop is asked to keep the screen on exactly while a picture plays.
    void holdsWhilePlaying_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QStringList>("expected");
        // Screen-saver cookies start at 41 and portal requests start at 1. Video rows expect flags
        // 8 and radio rows expect flags 4.
        QTest::newRow("screen saver, video")
            << false << true << QStringList{"Inhibit 41",   "UnInhibit 41", "Inhibit 42",
                                            "UnInhibit 42", "Inhibit 43",   "UnInhibit 43"};
        QTest::newRow("portal, video")
            << true << true
            << QStringList{"Inhibit 1 flags 8", "Close 1",           "Inhibit 2 flags 8",
                           "Close 2",           "Inhibit 3 flags 8", "Close 3"};
        QTest::newRow("portal, radio keeps the computer up")
            << true << false
            << QStringList{"Inhibit 1 flags 4", "Close 1",           "Inhibit 2 flags 4",
                           "Close 2",           "Inhibit 3 flags 4", "Close 3"};
        // An empty list, so every settle(n) below waits for zero calls.
        QTest::newRow("screen saver, radio lets the screen blank")
            << false << false << QStringList{};
    }
    void holdsWhilePlaying()
    {
        QFETCH(bool, portal);
        QFETCH(bool, video);
        QFETCH(QStringList, expected);

        // A fresh name for every row, because connectToBus with a name already in use hands back
        // that existing connection.
        const QString serviceName = QStringLiteral("awake-service-%1").arg(++m_round);
        QDBusConnection service = connectAs(serviceName);
        QVERIFY(service.isConnected());
        CallLog log;
        std::unique_ptr<QObject> desktop;
        if (portal) {
            desktop = std::make_unique<FakePortal>(log, service);
            QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                           desktop.get(), QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        } else {
            desktop = std::make_unique<FakeScreenSaver>(log);
            QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                           desktop.get(), QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        }
        // Registered first and moved afterwards: from here on its slots run on m_serviceThread,
        // answering as another process would.
        desktop->moveToThread(&m_serviceThread);

        const QString clientName = serviceName + QStringLiteral("-client");
        {
            QDBusConnection client = connectAs(clientName);
            FakeBrowserPane player;
            MediaController media(&player);
            auto awake = std::make_unique<DBusScreenAwake>(client);
            // The keeper refers to media and *awake, so it is built after them and reset before
            // awake below.
            auto keeper = std::make_unique<AwakeKeeper>(media, *awake);
            // How many calls the desktop has seen after each step.
            auto settle = [&](int calls) {
                // The count is clamped to the expected size, so in the radio screen-saver row
                // settle(4) compares against 0.
                QTRY_COMPARE(log.calls().size(), int(std::min<qsizetype>(calls, expected.size())));
            };
            auto play = [&](const char* status) {
                player.emitMediaReport(report(QLatin1String(status), video));
            };

            play("playing");
            settle(1);
            play("paused");
            settle(2);
            // Changes quicker than the desktop answers: what is held in the end
            // is what the last one asks for.
            play("playing");
            play("stopped");
            // Two more calls: the quick playing/stopped pair still yields a hold followed by its
            // release, and held() then reports None.
            settle(4);
            QCOMPARE(awake->held(), ScreenAwake::Hold::None);
            play("playing");
            play("error");
            play("playing");
            // Only one more call: the expected lists contain a single third hold, so playing,
            // error, playing in quick succession ends as one hold.
            settle(5);
            // Leaving the program: let go before it is gone.
            keeper.reset();
            // Destroying awake lets go of the third hold; it is the last entry in each expected
            // list.
            awake.reset();
            QTRY_COMPARE(log.calls(), expected);
        }
        // Disconnected only after the scope, once every copy of the client connection is gone.
        QDBusConnection::disconnectFromBus(clientName);
        service.unregisterService(portal ? QStringLiteral("org.freedesktop.portal.Desktop")
                                         : QStringLiteral("org.freedesktop.ScreenSaver"));
        // moveToThread has to run on the fake's current thread. Blocking makes sure the move is
        // finished before reset deletes the fake on this thread.
        QMetaObject::invokeMethod(
            desktop.get(), [&] { desktop->moveToThread(thread()); }, Qt::BlockingQueuedConnection);
        desktop.reset();
        QDBusConnection::disconnectFromBus(serviceName);
    }

    // The program leaves while the desktop is still busy with its request: the
    // leaving does not wait for the desktop, and the hold it grants afterwards
    // is let go.
    void leavesBeforeTheDesktopAnswers_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("screen saver")
            << false << QStringList{"Inhibit 41", "UnInhibit 41", "Inhibit 42", "UnInhibit 42"};
        QTest::newRow("portal") << true
                                << QStringList{"Inhibit 1 flags 8", "Close 1", "Inhibit 2 flags 8",
                                               "Close 2"};
    }
    void leavesBeforeTheDesktopAnswers()
    {
        QFETCH(bool, portal);
        QFETCH(QStringList, expected);

        const QString serviceName = QStringLiteral("awake-service-%1").arg(++m_round);
        QDBusConnection service = connectAs(serviceName);
        QVERIFY(service.isConnected());
        CallLog log;
        std::unique_ptr<QObject> desktop;
        const QString desktopName = portal ? QStringLiteral("org.freedesktop.portal.Desktop")
                                           : QStringLiteral("org.freedesktop.ScreenSaver");
        if (portal)
            desktop = std::make_unique<FakePortal>(log, service);
        else
            desktop = std::make_unique<FakeScreenSaver>(log);
        QVERIFY(service.registerObject(portal ? QStringLiteral("/org/freedesktop/portal/desktop")
                                              : QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       desktop.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(desktopName));
        desktop->moveToThread(&m_serviceThread);

        const QString clientName = serviceName + QStringLiteral("-client");
        {
            QDBusConnection client = connectAs(clientName);
            auto awake = std::make_unique<DBusScreenAwake>(client);
            // Once held and let go: the desktop that answers is known by then.
            awake->hold(ScreenAwake::Hold::Screen);
            QTRY_COMPARE(awake->held(), ScreenAwake::Hold::Screen);
            awake->hold(ScreenAwake::Hold::None);
            // The first hold and its release, so the desktop that answers is known before the busy
            // step.
            QTRY_COMPARE(log.calls().size(), 2);

            // Starts with no permits. The queued lambda blocks the service thread in acquire(), so
            // the Inhibit sent next waits unanswered until release().
            QSemaphore busy;
            QMetaObject::invokeMethod(desktop.get(), [&busy] { busy.acquire(); });
            awake->hold(ScreenAwake::Hold::Screen);
            // Destroyed while that Inhibit is still unanswered; this line must not block on the
            // desktop.
            awake.reset();
            busy.release();
            // The hold granted after the release still shows up as UnInhibit 42 or Close 2.
            QTRY_COMPARE(log.calls(), expected);
        }
        QDBusConnection::disconnectFromBus(clientName);
        service.unregisterService(desktopName);
        QMetaObject::invokeMethod(
            desktop.get(), [&] { desktop->moveToThread(thread()); }, Qt::BlockingQueuedConnection);
        desktop.reset();
        QDBusConnection::disconnectFromBus(serviceName);
    }

private:
    // A connection of its own to the test's bus: the desktop's side or the program's.
    QDBusConnection connectAs(const QString& name) const
    {
        // A named connection, so that disconnectFromBus(name) can close it at the end of a row.
        return QDBusConnection::connectToBus(QString::fromUtf8(m_bus.address()), name);
    }

    // The test's own bus daemon, started with the test object; initTestCase checks that it is
    // running.
    PrivateSessionBus m_bus;
    QThread m_serviceThread;
    // Numbers the rounds so that connection names never repeat across rows.
    int m_round = 0;
};

QTEST_GUILESS_MAIN(TestScreenAwake)
#include "tst_screen_awake_ui.moc"
