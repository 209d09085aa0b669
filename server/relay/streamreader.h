#pragma once

#include "content/channel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace zavrek::server {

class GuardedFetch;

// A channel's stream as one run of bytes, read by the server for a helper that
// may open nothing itself (the conversion's ffmpeg reads a pipe): a raw stream
// as it comes; HLS segment after segment, the master playlist's richest variant,
// live playlists read again as they grow, AES-128 segments decrypted. Every
// address it reads (the first, each playlist, segment, key and redirect) is a
// GuardedFetch, so it reaches only what the relay would.
//
// It runs on the event loop of the thread that made it.
class StreamReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamReader)

public:
    explicit StreamReader(Channel channel, QObject* parent = nullptr);
    ~StreamReader() override;

    bool hasBytes() const { return !m_out.isEmpty(); }
    QByteArray read();
    // Nothing more will come.
    bool isFinished() const { return m_finished; }
    // Why it ended early, naming hosts alone; empty when the stream itself ended.
    const QString& error() const { return m_error; }

signals:
    void readyRead();
    void finished();

private:
    struct Segment
    {
        qint64 sequence = 0;
        QUrl url;
        QString keyMethod;
        QUrl keyUrl;
        QByteArray iv;
        QUrl map;
    };

    void fetch(const QUrl& url);
    void onAnswered();
    void onRawBytes();
    void onBody();
    void takePlaylist(const QByteArray& text, const QUrl& base);
    void pump();
    void finish(const QString& why);
    void failedOnce(const QString& why);

    Channel m_channel;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<GuardedFetch> m_fetch;
    enum class Want
    {
        First,
        Playlist,
        Key,
        Map,
        Segment,
    } m_want = Want::First;
    bool m_raw = false;
    QByteArray m_body;
    QByteArray m_out;
    QUrl m_playlist;
    QList<Segment> m_queue;
    qint64 m_nextSequence = -1;
    int m_targetMs = 6000;
    bool m_ended = false;
    int m_masterHops = 0;
    int m_failures = 0;
    QString m_lastFailure;
    QHash<QString, QByteArray> m_keys;
    QUrl m_lastMap;
    QTimer m_reload;
    QElapsedTimer m_sinceNew;
    bool m_finished = false;
    QString m_error;
};

} // namespace zavrek::server
