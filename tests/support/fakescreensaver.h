#pragma once

// The desktop's screen saver on a test's own session bus, recording every call it
// gets. Tests run it on a thread of its own (as another process would answer), so
// that a caller blocking on an answer does not wait for itself.

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QStringList>

// What the fake services were called with, in order, from any thread.
class CallLog
{
public:
    void add(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};

// org.freedesktop.ScreenSaver: cookies from 41 on.
class FakeScreenSaver final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(CallLog& log) : m_log(log) {}

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        Q_UNUSED(application);
        Q_UNUSED(reason);
        m_log.add(QStringLiteral("Inhibit %1").arg(++m_cookie));
        return m_cookie;
    }
    void UnInhibit(uint cookie) { m_log.add(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    CallLog& m_log;
    uint m_cookie = 40;
};
