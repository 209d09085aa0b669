#pragma once

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "player/mpvprocess.h"

class MpvIpc;

// One sound, picture or subtitle track of what plays.
struct MpvTrack
{
    int id = 0;
    QString type; // "video", "audio" or "sub"
    QString language;
    QString title;
    QString codec;
    bool selected = false;

    bool operator==(const MpvTrack&) const = default;
};

// What the player is doing, as mpv last reported it.
struct MpvState
{
    bool running = false; // mpv is up and its socket answers
    bool loaded = false;  // an address was loaded and has not ended
    bool paused = false;
    bool buffering = false; // loading, or paused by mpv to fill its cache
    double position = 0;    // seconds
    double duration = 0;    // seconds; 0 when not known (a live stream)
    double volume = 100;
    bool muted = false;
    double framesPerSecond = 0;
    qint64 frameDrops = 0;
    qint64 decoderFrameDrops = 0;
    QString videoCodec;
    QString audioCodec;
    QList<MpvTrack> tracks;

    bool playing() const { return loaded && !paused && !buffering; }
    bool operator==(const MpvState&) const = default;
};

// The player behind one small interface, with no widgets: it keeps one mpv process
// (a new address is a loadfile, not a new process), follows its properties into
// MpvState, and when mpv dies says so and starts it again, loading again what
// played. Left for the wiring into playback: the container window mpv draws into
// (MpvOptions::windowId) and the player page's protocol.
class MpvPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MpvPlayer)

public:
    enum class Seek
    {
        Absolute,
        Relative
    };

    // The properties followed into the state.
    static const QStringList observedProperties;

    explicit MpvPlayer(MpvOptions options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    // Starts mpv; see MpvProcess::start.
    bool start();
    // Plays `url` with the user agent and referrer the channel needs (empty: mpv's
    // own). Only http and https addresses: false, with errorOccurred, for others.
    bool load(const QUrl& url, const QString& userAgent = {}, const QString& referrer = {});
    void stop();
    void play();
    void pause();
    void togglePause();
    void seek(double seconds, Seek how);
    void setVolume(double volume);
    void setMute(bool muted);
    void cycleAudio();
    void cycleSubtitles();

    const MpvState& state() const { return m_state; }
    qint64 processId() const;
    QString socketPath() const { return m_process.socketPath(); }
    QUrl currentUrl() const { return m_url; }

signals:
    void stateChanged(const MpvState& state);
    void fileLoaded();
    // The address ended: mpv's reason ("eof", "error", "stop", "quit", "redirect")
    // and, for an error, mpv's words for it.
    void endOfFile(const QString& reason, const QString& error);
    void errorOccurred(const QString& message);
    // mpv died on its own (`why`); it is started again after a short wait.
    void playerDied(const QString& why);
    // mpv is up again after it died, loading again what played.
    void playerRestarted();

private:
    void onConnected();
    void onProperty(const QString& name, const QJsonValue& value);
    void onEvent(const QString& name, const QJsonObject& event);
    void onFinished(const QString& why);
    void connectSoon();
    void sendLoad();
    void setState(const MpvState& next);
    // Forgets the last stream's position, length and tracks; `loading` says
    // whether a new one is on its way (a load) or none follows (a stop).
    void resetStream(bool loading);
    static QList<MpvTrack> tracksFrom(const QJsonValue& value);

    MpvProcess m_process;
    MpvIpc* m_ipc;
    MpvState m_state;
    QUrl m_url;
    QString m_userAgent;
    QString m_referrer;
    QTimer m_connectTimer; // mpv makes its socket a moment after it starts
    int m_connectTries = 0;
    QTimer m_restartTimer;
    bool m_loading = false;        // from loadfile to the first picture or sound
    bool m_pausedForCache = false; // mpv waits for its cache to fill
    int m_restarts = 0;            // in a row, for the wait before the next
    bool m_restarting = false;
};
