/*
 * Keeps the desktop awake during playback over D-Bus. hold records the wanted level, and apply
 * keeps at most one asynchronous Inhibit call in flight: to the portal when its service is
 * registered, else to the ScreenSaver service, which covers only Screen. acquired stores the
 * returned request path or cookie and calls apply again, so a level changed in the meantime is
 * caught up. release uses that stored handle to let go.
 */
#include "options/ui/dbusscreenawake.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// The portal's flags: suspend and idle.
constexpr uint kPortalSuspend = 4;
constexpr uint kPortalIdle = 8;
const QString kApplication = QStringLiteral("Zavrek Media Center");
const QString kReason = QStringLiteral("Yayın oynatılıyor");
} // namespace

DBusScreenAwake::DBusScreenAwake(QObject* parent)
    : DBusScreenAwake(QDBusConnection::sessionBus(), parent)
{
}

DBusScreenAwake::DBusScreenAwake(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
}

DBusScreenAwake::~DBusScreenAwake()
{
    // An answer still on its way would leave a hold nobody lets go.
    if (m_pending) {
        m_pending->waitForFinished();
        m_pending->deleteLater();
    }
    if (m_held != Hold::None)
        release(true);
}

bool DBusScreenAwake::usesPortal()
{
    // Negative means not yet checked. The result is cached as 1 or 0, so the blocking
    // isServiceRegistered query runs only once; a missing bus interface counts as no portal.
    if (m_portal < 0) {
        QDBusConnectionInterface* bus = m_connection.interface();
        m_portal = bus && bus->isServiceRegistered(kPortalService).value() ? 1 : 0;
    }
    return m_portal == 1;
}

void DBusScreenAwake::hold(Hold hold)
{
    m_wanted = hold;
    apply();
}

void DBusScreenAwake::apply()
{
    // One call at a time: the answer to it decides what comes next.
    if (m_pending || m_wanted == m_held || !m_connection.isConnected())
        return;
    // The current hold is dropped before a different one is asked for, and a switch to None ends
    // here.
    if (m_held != Hold::None)
        release(false);
    if (m_wanted == Hold::None)
        return;

    const bool portal = usesPortal();
    QDBusMessage call;
    if (portal) {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit,
                                              QStringLiteral("Inhibit"));
        // Screen asks the portal to block idle; any other level asks it only to block suspend.
        const uint flags = m_wanted == Hold::Screen ? kPortalIdle : kPortalSuspend;
        call << QString() << flags << QVariantMap{{QStringLiteral("reason"), kReason}};
    } else {
        // The screen saver keeps only the screen on: sound alone needs nothing of it.
        if (m_wanted != Hold::Screen)
            return;
        call = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService,
                                              QStringLiteral("Inhibit"));
        call << kApplication << kReason;
    }
    // Captured so the answer is recorded against the level actually asked for, even if hold
    // changes m_wanted before the answer arrives.
    const Hold asked = m_wanted;
    m_pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(m_pending, &QDBusPendingCallWatcher::finished, this,
            [this, asked, portal](QDBusPendingCallWatcher* watcher) {
                acquired(watcher, asked, portal);
            });
}

void DBusScreenAwake::acquired(QDBusPendingCallWatcher* watcher, Hold hold, bool viaPortal)
{
    watcher->deleteLater();
    m_pending = nullptr;
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // No screen saver on this desktop: nothing to hold, nothing to ask again.
        m_held = hold;
        // A zero cookie and an empty request mark the hold as recorded without a handle, so
        // release sends nothing for it.
        m_cookie = 0;
        m_request.clear();
        m_heldViaPortal = viaPortal;
        if (m_wanted != hold)
            apply();
        return;
    }
    m_held = hold;
    m_heldViaPortal = viaPortal;
    // The portal answers with a Request object path to Close later; the screen saver answers with
    // a cookie for UnInhibit.
    if (viaPortal)
        m_request = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    else
        m_cookie = reply.arguments().constFirst().toUInt();
    // Returns at once if m_wanted still equals this hold; otherwise it releases this hold and asks
    // for the newer level.
    apply();
}

void DBusScreenAwake::release(bool waitForIt)
{
    QDBusMessage call;
    if (m_heldViaPortal && !m_request.isEmpty()) {
        call = QDBusMessage::createMethodCall(kPortalService, m_request, kPortalRequest,
                                              QStringLiteral("Close"));
    } else if (!m_heldViaPortal && m_cookie != 0) {
        call = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService,
                                              QStringLiteral("UnInhibit"));
        call << m_cookie;
    }
    m_held = Hold::None;
    m_cookie = 0;
    m_request.clear();
    // With no handle the message stays default-constructed rather than a method call, so nothing
    // goes out.
    if (call.type() != QDBusMessage::MethodCallMessage)
        return;
    if (waitForIt)
        m_connection.call(call, QDBus::Block, 1000);
    else
        m_connection.send(call);
}
