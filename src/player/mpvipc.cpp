/*
 * Speaks the player's line-based JSON IPC over a local socket: command() tags each request with a
 * growing request_id, keeps its reply handler in m_pending, and either writes the line or queues
 * it in m_waiting until the socket connects. onReadyRead cuts incoming bytes into lines, and
 * takeLine routes each one as a property change, another event, or the answer to a pending
 * command. Losing the connection fails the handlers of commands already sent with the error
 * "disconnected", while queued commands keep theirs for the next connection; disconnectFromPlayer
 * empties the queue first, so it fails them all.
 */
#include "player/mpvipc.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcMpvIpc, "zavrek.player.ipc")

MpvIpc::MpvIpc(QObject* parent) : QObject(parent), m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::connected, this, [this] {
        // Queued lines go out in the order they were issued, before connected() lets listeners
        // send more.
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto& [id, line] : waiting)
            m_socket->write(line);
        emit connected();
    });
    connect(m_socket, &QLocalSocket::readyRead, this, &MpvIpc::onReadyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &MpvIpc::onDisconnected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        qCDebug(lcMpvIpc) << "socket:" << m_socket->errorString();
        // Only an error that leaves the socket unconnected fails the sent commands; an error on a
        // live connection fails nothing here.
        if (m_socket->state() == QLocalSocket::UnconnectedState)
            failPending();
    });
}

MpvIpc::~MpvIpc()
{
    // Handlers may reach objects that are going away with this one: none runs now.
    m_pending.clear();
    // Disconnecting the socket's signals keeps its teardown from reaching onDisconnected or the
    // handler that writes queued lines.
    m_socket->disconnect(this);
}

void MpvIpc::connectTo(const QString& path)
{
    // The earlier connection and any partial input are dropped; queued commands stay in m_waiting
    // and go out once the new connection is up.
    m_socket->abort();
    m_buffer.clear();
    m_skippingLongLine = false;
    failPending();
    m_socket->connectToServer(path);
}

void MpvIpc::disconnectFromPlayer()
{
    m_waiting.clear();
    m_socket->abort();
    failPending();
}

bool MpvIpc::isConnected() const
{
    return m_socket->state() == QLocalSocket::ConnectedState;
}

qint64 MpvIpc::command(const QJsonArray& command, ReplyHandler done)
{
    // Each call takes the next id, so one answer matches at most one handler; a command sent
    // without a handler has its answer dropped in takeLine.
    const qint64 id = m_nextId++;
    if (done)
        m_pending.insert(id, std::move(done));
    const QJsonObject object{{QStringLiteral("command"), command},
                             {QStringLiteral("request_id"), id}};
    write(id, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    return id;
}

void MpvIpc::observe(const QString& property)
{
    // Observations are numbered by their own counter, apart from request ids, and keep no handler.
    command({QStringLiteral("observe_property"), m_nextObserveId++, property});
}

void MpvIpc::write(qint64 id, const QByteArray& line)
{
    if (isConnected())
        m_socket->write(line);
    else
        m_waiting.append({id, line});
}

void MpvIpc::onReadyRead()
{
    m_buffer += m_socket->readAll();
    qsizetype start = 0;
    for (;;) {
        // With a buffer of "a\nbc", the loop passes "a" to takeLine and keeps "bc" for the next
        // read.
        const qsizetype end = m_buffer.indexOf('\n', start);
        if (end < 0)
            break;
        // After an oversized line was dropped, the first newline found ends that line, and the
        // text before it is discarded too.
        if (m_skippingLongLine)
            m_skippingLongLine = false; // the rest of a line already thrown away
        else
            takeLine(m_buffer.mid(start, end - start));
        start = end + 1;
    }
    m_buffer.remove(0, start);
    // Only the unfinished tail is measured, so complete lines that arrived whole in one read pass
    // through at any length.
    if (m_buffer.size() > maxLineBytes) {
        qCWarning(lcMpvIpc) << "dropped a line longer than" << maxLineBytes << "bytes";
        m_buffer.clear();
        m_skippingLongLine = true;
    }
}

void MpvIpc::takeLine(const QByteArray& line)
{
    if (line.trimmed().isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcMpvIpc) << "ignored a line that is not a JSON object:" << line.left(200);
        return;
    }
    const QJsonObject object = document.object();
    if (object.contains(QStringLiteral("event"))) {
        const QString name = object.value(QStringLiteral("event")).toString();
        if (name.isEmpty()) {
            qCWarning(lcMpvIpc) << "ignored an event without a name:" << line.left(200);
        } else if (name == QStringLiteral("property-change")) {
            const QString property = object.value(QStringLiteral("name")).toString();
            if (property.isEmpty())
                qCWarning(lcMpvIpc) << "ignored a property change without a name";
            else
                emit propertyChanged(property, object.value(QStringLiteral("data")));
        } else {
            emit eventReceived(name, object);
        }
        return;
    }
    const QJsonValue idValue = object.value(QStringLiteral("request_id"));
    // An answer needs a numeric request_id and a string error field; anything else is logged and
    // skipped.
    if (!idValue.isDouble() || !object.value(QStringLiteral("error")).isString()) {
        qCWarning(lcMpvIpc) << "ignored a line that is neither event nor answer:" << line.left(200);
        return;
    }
    const qint64 id = idValue.toInteger(-1);
    const ReplyHandler done = m_pending.take(id);
    if (!done)
        return; // a command nobody waits for (observe, fire and forget) or a stray id
    MpvReply reply;
    reply.error = object.value(QStringLiteral("error")).toString();
    // ok is true only for the exact text "success"; any other error text is passed on in
    // reply.error.
    reply.ok = reply.error == QStringLiteral("success");
    reply.data = object.value(QStringLiteral("data"));
    done(reply);
}

void MpvIpc::onDisconnected()
{
    failPending();
    emit disconnected();
}

// Commands that went out get no answer any more; the ones still waiting to go out
// keep theirs for the next connection.
void MpvIpc::failPending()
{
    // Handlers are collected first and called after the loop, so a handler that issues a new
    // command does not change m_pending while it is being walked.
    QList<ReplyHandler> failed;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const qint64 id = it.key();
        // Commands still in m_waiting were never written, so their handlers stay for the next
        // connection.
        const bool waiting = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                         [id](const auto& entry) { return entry.first == id; });
        if (waiting) {
            ++it;
        } else {
            failed << it.value();
            it = m_pending.erase(it);
        }
    }
    MpvReply reply;
    reply.error = QStringLiteral("disconnected");
    for (const ReplyHandler& done : failed)
        done(reply);
}
