#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;

// mpv's answer to one command: "success" or its error word, and the data it returns.
struct MpvReply
{
    bool ok = false;
    QString error;
    QJsonValue data;
};

// The client of mpv's JSON IPC on its local socket: each command carries its own
// request_id, so answers find their caller in whatever order they come; property
// changes and events arrive as signals. A line that is not a JSON object, an answer
// nobody asked for or an event nobody knows is logged and dropped: what a broken
// or hostile player writes never takes the program down.
class MpvIpc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MpvIpc)

public:
    using ReplyHandler = std::function<void(const MpvReply&)>;

    // The longest line taken from the socket; a longer one is thrown away whole.
    static constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;

    explicit MpvIpc(QObject* parent = nullptr);
    ~MpvIpc() override;

    // Connects to the socket at `path`; commands sent before the connection holds
    // wait and go out in order once it does.
    void connectTo(const QString& path);
    void disconnectFromPlayer();
    bool isConnected() const;

    // Sends `command` (mpv's argument array); `done` gets mpv's answer, or a failed
    // reply with error "disconnected" when the connection ends first. Returns the
    // command's request id.
    qint64 command(const QJsonArray& command, ReplyHandler done = {});
    // Asks mpv to report every change of `property` (propertyChanged).
    void observe(const QString& property);

signals:
    void connected();
    void disconnected();
    void propertyChanged(const QString& name, const QJsonValue& value);
    // Every event other than a property change: its name and its whole object.
    void eventReceived(const QString& name, const QJsonObject& event);

private:
    void onReadyRead();
    void onDisconnected();
    void takeLine(const QByteArray& line);
    void failPending();
    void write(qint64 id, const QByteArray& line);

    QLocalSocket* m_socket;
    QByteArray m_buffer;
    bool m_skippingLongLine = false;
    QList<std::pair<qint64, QByteArray>> m_waiting; // not yet sent: id and line
    QHash<qint64, ReplyHandler> m_pending;
    qint64 m_nextId = 1;
    qint64 m_nextObserveId = 1;
};
