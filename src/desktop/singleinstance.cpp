/*
 * Keeps one running program per session bus. A starting process first calls handOver to pass its
 * locations to whoever owns the name; if that returns false, it calls claim to export this object
 * and take the name itself. Open calls that arrive over the bus are checked and re-emitted as
 * openRequested. The destructor gives back only what a successful claim took.
 */
#include "desktop/singleinstance.h"

#include "lists/opentarget.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // Only a completed claim registered anything, so an instance that never claimed leaves the bus
    // alone.
    if (!m_claimed)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath());
    bus.unregisterService(serviceName());
}

bool SingleInstance::handOver(const QStringList& locations)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(serviceName()).value())
        return false;
    for (const QString& location : locations) {
        QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(),
                                                           serviceName(), QStringLiteral("Open"));
        call << location;
        // Each location is its own blocking call with a ten-second limit. A timeout or any error
        // other than InvalidArgs ends the hand-over with false, even when earlier locations were
        // already taken.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() == QDBusError::errorString(QDBusError::InvalidArgs)) {
            // The running program read it and said no: a second one would too.
            qWarning().noquote() << "zavrek:" << reply.errorMessage();
            continue;
        }
        if (reply.type() != QDBusMessage::ReplyMessage)
            return false;
    }
    return true;
}

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object is exported before the name is taken. If taking the name fails, the object is
    // withdrawn again, so a failed claim leaves nothing registered.
    if (!bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(serviceName())) {
        bus.unregisterObject(objectPath());
        return false;
    }
    m_claimed = true;
    return true;
}

void SingleInstance::Open(const QString& location)
{
    if (!OpenTarget::isClean(location)) {
        // A direct C++ call has no bus message to answer, so it only gets the warning.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, OpenTarget::uncleanText());
        qWarning().noquote() << "Open over the session bus refused:" << OpenTarget::uncleanText();
        return;
    }
    emit openRequested(location);
}
