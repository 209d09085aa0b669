#include "desktop/dbusscreenawake.h"

#include <QDBusError>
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

// What gives a granted hold back: the portal's request closed, or the screen
// saver's cookie returned. Not a method call when nothing was granted.
QDBusMessage releaseCall(bool viaPortal, const QString& request, uint cookie)
{
    if (viaPortal && !request.isEmpty())
        return QDBusMessage::createMethodCall(kPortalService, request, kPortalRequest,
                                              QStringLiteral("Close"));
    if (!viaPortal && cookie != 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService,
                                                           QStringLiteral("UnInhibit"));
        call << cookie;
        return call;
    }
    return {};
}

// The request's path or the cookie of an Inhibit answer.
QString requestOf(const QDBusMessage& reply)
{
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}
uint cookieOf(const QDBusMessage& reply)
{
    return reply.arguments().constFirst().toUInt();
}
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
    // An answer still on its way would leave a hold nobody lets go: the call's
    // watcher outlives this object and gives the hold back once it is granted.
    // Nothing here waits for the bus.
    if (QDBusPendingCallWatcher* watcher = m_pending.data()) {
        m_pending = nullptr;
        watcher->disconnect(this);
        watcher->setParent(nullptr);
        connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                [connection = m_connection,
                 viaPortal = m_pendingViaPortal](QDBusPendingCallWatcher* answered) mutable {
                    answered->deleteLater();
                    const QDBusMessage reply = answered->reply();
                    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                        return;
                    const QDBusMessage call =
                        releaseCall(viaPortal, viaPortal ? requestOf(reply) : QString(),
                                    viaPortal ? 0 : cookieOf(reply));
                    if (call.type() == QDBusMessage::MethodCallMessage)
                        connection.send(call);
                });
    }
    if (m_held != Hold::None)
        release();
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
    if (m_held != Hold::None)
        release();
    if (m_wanted == Hold::None)
        return;

    // The portal is asked first; a bus without one says so in its answer, and
    // the screen saver is asked from then on.
    const bool portal = m_portal != 0;
    QDBusMessage call;
    if (portal) {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit,
                                              QStringLiteral("Inhibit"));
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
    const Hold asked = m_wanted;
    m_pendingViaPortal = portal;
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
    if (viaPortal && m_portal < 0) {
        if (reply.type() == QDBusMessage::ErrorMessage &&
            QDBusError(reply).type() == QDBusError::ServiceUnknown) {
            m_portal = 0;
            apply();
            return;
        }
        m_portal = 1;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // No screen saver on this desktop: nothing to hold, nothing to ask again.
        m_held = hold;
        m_cookie = 0;
        m_request.clear();
        m_heldViaPortal = viaPortal;
        if (m_wanted != hold)
            apply();
        return;
    }
    m_held = hold;
    m_heldViaPortal = viaPortal;
    if (viaPortal)
        m_request = requestOf(reply);
    else
        m_cookie = cookieOf(reply);
    apply();
}

void DBusScreenAwake::release()
{
    const QDBusMessage call = releaseCall(m_heldViaPortal, m_request, m_cookie);
    m_held = Hold::None;
    m_cookie = 0;
    m_request.clear();
    if (call.type() == QDBusMessage::MethodCallMessage)
        m_connection.send(call);
}
