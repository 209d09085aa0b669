#pragma once

#include "playback/screenawake.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

class QDBusPendingCallWatcher;

// Keeps the screen on through the session bus: the desktop portal's Inhibit
// where a portal runs (idle for a picture, suspend for sound alone; let go by
// closing the portal's request), else the screen saver's Inhibit and UnInhibit
// (which knows only the screen: sound alone then holds nothing). Calls go out
// without waiting for the answer, also when the object goes: a hold granted
// after that is let go as soon as its answer comes.
class DBusScreenAwake final : public QObject, public ScreenAwake
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusScreenAwake)

public:
    explicit DBusScreenAwake(QObject* parent = nullptr);
    explicit DBusScreenAwake(const QDBusConnection& connection, QObject* parent = nullptr);
    ~DBusScreenAwake() override;

    void hold(Hold hold) override;
    // What is held on the bus now (a call still under way counts once answered).
    Hold held() const { return m_held; }

private:
    void apply();
    void release();
    void acquired(QDBusPendingCallWatcher* watcher, Hold hold, bool viaPortal);

    QDBusConnection m_connection;
    Hold m_wanted = Hold::None;
    Hold m_held = Hold::None;
    QPointer<QDBusPendingCallWatcher> m_pending;
    bool m_pendingViaPortal = false;
    int m_portal = -1; // unknown until the portal first answers
    bool m_heldViaPortal = false;
    uint m_cookie = 0;
    QString m_request;
};
