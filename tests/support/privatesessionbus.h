#pragma once

// A session bus of the test's own: a dbus-daemon started for this run, named in
// DBUS_SESSION_BUS_ADDRESS so that the program, and every tool the test starts,
// talk on it and never on the desktop's bus. Create it before the application
// object (which may already open the session bus).

#include <QByteArray>
#include <QProcess>

class PrivateSessionBus
{
public:
    PrivateSessionBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000))
            return;
        QByteArray out;
        while (!out.contains('\n') && m_daemon.waitForReadyRead(5000))
            out += m_daemon.readAllStandardOutput();
        m_address = out.trimmed();
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QByteArray address() const { return m_address; }

private:
    QProcess m_daemon;
    QByteArray m_address;
};
