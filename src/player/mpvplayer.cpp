/*
 * Drives one long-lived mpv process through its JSON socket and folds what mpv reports into an
 * MpvState. When MpvProcess reports started, a polling timer connects MpvIpc as soon as the socket
 * file exists. On connection the properties are observed and, after a restart, the last address is
 * loaded again. Property changes and events update a copy of the state, and setState emits
 * stateChanged only when that copy differs. When the process finishes, the state is cleared and a
 * single-shot timer starts mpv again after a wait that grows with each death in a row; a
 * playback-restart event resets that count.
 */
#include "player/mpvplayer.h"

#include "player/mpvipc.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMpvPlayer, "zavrek.player")

namespace {
// mpv makes its socket within a moment; it is looked for this often, this long.
constexpr int connectEveryMs = 50;
// With the 50 ms interval, 200 tries give mpv about ten seconds to create its socket before the
// player is stopped.
constexpr int connectTries = 200;
// The waits before starting a dead player again grow with each death in a row
// (a stream that crashes the decoder every time), up to the last.
constexpr int restartWaitsMs[] = {300, 1000, 2000, 4000, 8000};
} // namespace

// Each name here is observed on every connection, and it reaches the state only through a matching
// branch in onProperty; a name without a branch only makes onProperty recompute buffering.
const QStringList MpvPlayer::observedProperties = {
    QStringLiteral("pause"),
    QStringLiteral("time-pos"),
    QStringLiteral("duration"),
    QStringLiteral("paused-for-cache"),
    QStringLiteral("track-list"),
    QStringLiteral("volume"),
    QStringLiteral("mute"),
    QStringLiteral("estimated-vf-fps"),
    QStringLiteral("frame-drop-count"),
    QStringLiteral("decoder-frame-drop-count"),
    QStringLiteral("video-codec"),
    QStringLiteral("audio-codec-name"),
};

// The IPC object has the player as its Qt parent, so it is deleted with it, while the process is a
// member built from the moved options.
MpvPlayer::MpvPlayer(MpvOptions options, QObject* parent)
    : QObject(parent), m_process(std::move(options)), m_ipc(new MpvIpc(this))
{
    connect(m_ipc, &MpvIpc::connected, this, &MpvPlayer::onConnected);
    connect(m_ipc, &MpvIpc::propertyChanged, this, &MpvPlayer::onProperty);
    connect(m_ipc, &MpvIpc::eventReceived, this, &MpvPlayer::onEvent);
    // Polling for the socket begins each time the process reports started, so a restarted process
    // gets a fresh try count.
    connect(&m_process, &MpvProcess::started, this, &MpvPlayer::connectSoon);
    connect(&m_process, &MpvProcess::finished, this, &MpvPlayer::onFinished);
    // A program that cannot run gives no finished signal, so the poll is stopped and running and
    // loaded are cleared here; only onFinished schedules a restart, so none follows this case.
    connect(&m_process, &MpvProcess::failedToStart, this, [this](const QString& why) {
        m_connectTimer.stop();
        MpvState next = m_state;
        next.running = false;
        next.loaded = false;
        setState(next);
        emit errorOccurred(why);
    });

    m_connectTimer.setInterval(connectEveryMs);
    // Each tick checks for a connection first, because a connectTo from an earlier tick may have
    // succeeded; until one holds, every tick that finds the socket file calls connectTo again.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_ipc->isConnected()) {
            m_connectTimer.stop();
            return;
        }
        // MpvProcess::stop emits no finished signal, so giving up here stops mpv without
        // scheduling a restart.
        if (++m_connectTries > connectTries) {
            m_connectTimer.stop();
            const QString why = QStringLiteral("the player opened no control socket");
            qCWarning(lcMpvPlayer).noquote() << why;
            emit errorOccurred(why);
            m_process.stop();
            return;
        }
        if (QFile::exists(m_process.socketPath()))
            m_ipc->connectTo(m_process.socketPath());
    });

    m_restartTimer.setSingleShot(true);
    // m_restarting is set before starting, so the next onConnected reloads the last address and
    // emits playerRestarted; while it is set, load only records the address.
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        m_restarting = true;
        if (!m_process.start())
            emit errorOccurred(m_process.errorString());
    });
}

// Signals from the IPC and the process are cut before they are shut down, so their disconnect or
// finish cannot reach onFinished or the state handlers while the player is being destroyed.
MpvPlayer::~MpvPlayer()
{
    m_connectTimer.stop();
    m_restartTimer.stop();
    m_ipc->disconnect(this);
    m_process.disconnect(this);
    m_ipc->disconnectFromPlayer();
    m_process.stop();
}

// A start from outside cancels a pending restart and clears m_restarting, so the next connection
// is not treated as a restart and reloads nothing.
bool MpvPlayer::start()
{
    m_restartTimer.stop();
    m_restarting = false;
    return m_process.start();
}

qint64 MpvPlayer::processId() const
{
    return m_process.processId();
}

void MpvPlayer::connectSoon()
{
    m_connectTries = 0;
    m_connectTimer.start();
}

// Observations are registered on every connection, because each restart brings a new mpv process.
// std::exchange reads and clears m_restarting in one step, so the reload happens once per restart.
void MpvPlayer::onConnected()
{
    m_connectTimer.stop();
    for (const QString& property : observedProperties)
        m_ipc->observe(property);
    MpvState next = m_state;
    next.running = true;
    setState(next);
    if (std::exchange(m_restarting, false)) {
        qCInfo(lcMpvPlayer) << "the player is running again";
        emit playerRestarted();
        // m_url is empty after stop(), so a player that dies after a stop comes back with nothing
        // loaded.
        if (m_url.isValid())
            sendLoad();
    }
}

bool MpvPlayer::load(const QUrl& url, const QString& userAgent, const QString& referrer)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        const QString why = QStringLiteral("the player opens only http and https addresses");
        qCWarning(lcMpvPlayer).noquote() << why << "-" << url.scheme();
        emit errorOccurred(why);
        return false;
    }
    m_url = url;
    m_userAgent = userAgent;
    m_referrer = referrer;
    if (m_restarting || m_restartTimer.isActive())
        return true; // the player coming back loads what was asked last
    sendLoad();
    return true;
}

void MpvPlayer::sendLoad()
{
    // Per load: the options hold for the next loadfile, which mpv runs after them.
    m_ipc->command({QStringLiteral("set_property"), QStringLiteral("user-agent"), m_userAgent});
    // Both headers are set on every load, so an empty referrer replaces the previous load's value
    // rather than keeping it.
    m_ipc->command({QStringLiteral("set_property"), QStringLiteral("referrer"), m_referrer});
    m_ipc->command(
        {QStringLiteral("loadfile"), m_url.toString(QUrl::FullyEncoded), QStringLiteral("replace")},
        [this](const MpvReply& reply) {
            // "disconnected" is the reply MpvIpc gives when the connection ends before mpv
            // answers; the restart then reloads the address, so it is not reported as a refused
            // address.
            if (!reply.ok && reply.error != QStringLiteral("disconnected"))
                emit errorOccurred(
                    QStringLiteral("the player refused the address: %1").arg(reply.error));
        });
    // The state is reset as soon as the commands are queued, not when mpv answers: loaded and
    // buffering turn true at once, and position, duration and tracks clear.
    resetStream(true);
}

void MpvPlayer::stop()
{
    // Clearing the address keeps a later restart from loading it again.
    m_url.clear();
    m_ipc->command({QStringLiteral("stop")});
    resetStream(false);
}

void MpvPlayer::resetStream(bool loading)
{
    // m_loading stays set until playback-restart or end-file, and while it is set onProperty keeps
    // buffering true.
    m_loading = loading;
    MpvState next = m_state;
    next.loaded = loading;
    next.buffering = loading;
    next.position = 0;
    next.duration = 0;
    next.tracks.clear();
    setState(next);
}

void MpvPlayer::play()
{
    m_ipc->command({QStringLiteral("set_property"), QStringLiteral("pause"), false});
}

void MpvPlayer::pause()
{
    m_ipc->command({QStringLiteral("set_property"), QStringLiteral("pause"), true});
}

void MpvPlayer::togglePause()
{
    m_ipc->command({QStringLiteral("cycle"), QStringLiteral("pause")});
}

void MpvPlayer::seek(double seconds, Seek how)
{
    // seconds is passed as given: with Relative, -10 moves ten seconds back.
    m_ipc->command(
        {QStringLiteral("seek"), seconds,
         how == Seek::Absolute ? QStringLiteral("absolute") : QStringLiteral("relative")});
}

void MpvPlayer::setVolume(double volume)
{
    // 150 is sent as 100 and -5 as 0.
    m_ipc->command(
        {QStringLiteral("set_property"), QStringLiteral("volume"), std::clamp(volume, 0.0, 100.0)});
}

void MpvPlayer::setMute(bool muted)
{
    m_ipc->command({QStringLiteral("set_property"), QStringLiteral("mute"), muted});
}

void MpvPlayer::cycleAudio()
{
    m_ipc->command({QStringLiteral("cycle"), QStringLiteral("aid")});
}

void MpvPlayer::cycleSubtitles()
{
    m_ipc->command({QStringLiteral("cycle"), QStringLiteral("sid")});
}

void MpvPlayer::onProperty(const QString& name, const QJsonValue& value)
{
    // Works on a copy, so setState can compare it and emit at most once for each property change.
    // A null value such as time-pos with nothing playing reads as 0, and max turns negatives into
    // 0. Volume keeps its old value when the value is not a number. paused-for-cache goes into a
    // member, not the state, because it feeds only buffering.
    MpvState next = m_state;
    if (name == QStringLiteral("pause"))
        next.paused = value.toBool();
    else if (name == QStringLiteral("time-pos"))
        next.position = std::max(0.0, value.toDouble());
    else if (name == QStringLiteral("duration"))
        next.duration = std::max(0.0, value.toDouble());
    else if (name == QStringLiteral("paused-for-cache"))
        m_pausedForCache = value.toBool();
    else if (name == QStringLiteral("track-list"))
        next.tracks = tracksFrom(value);
    else if (name == QStringLiteral("volume"))
        next.volume = value.toDouble(next.volume);
    else if (name == QStringLiteral("mute"))
        next.muted = value.toBool();
    else if (name == QStringLiteral("estimated-vf-fps"))
        next.framesPerSecond = value.toDouble();
    else if (name == QStringLiteral("frame-drop-count"))
        next.frameDrops = value.toInteger();
    else if (name == QStringLiteral("decoder-frame-drop-count"))
        next.decoderFrameDrops = value.toInteger();
    else if (name == QStringLiteral("video-codec"))
        next.videoCodec = value.toString();
    else if (name == QStringLiteral("audio-codec-name"))
        next.audioCodec = value.toString();
    // Buffering holds only while something is loaded: loaded with m_loading false and a cache
    // pause still gives true, but after end-file clears loaded, a late cache flag cannot set it.
    next.buffering = next.loaded && (m_loading || m_pausedForCache);
    setState(next);
}

void MpvPlayer::onEvent(const QString& name, const QJsonObject& event)
{
    MpvState next = m_state;
    if (name == QStringLiteral("file-loaded")) {
        emit fileLoaded();
    } else if (name == QStringLiteral("playback-restart")) {
        // Playing (again) after a load or a seek: what buffers now is the cache.
        m_loading = false;
        // m_loading is cleared first, so from here on only a cache pause can keep buffering true.
        next.buffering = next.loaded && m_pausedForCache;
        // Reaching playback resets the count of deaths in a row, so the next crash waits the
        // shortest time again.
        m_restarts = 0;
    } else if (name == QStringLiteral("end-file")) {
        const QString reason = event.value(QStringLiteral("reason")).toString();
        // "stop" is a replaced or stopped address, "redirect" a playlist handing
        // over to its entries: what plays next is already in the state.
        if (reason == QStringLiteral("stop") || reason == QStringLiteral("redirect"))
            return;
        // Any other reason, such as eof, error or quit, ends the stream: loading and buffering
        // stop and loaded clears before endOfFile is emitted.
        m_loading = false;
        next.loaded = false;
        next.buffering = false;
        const QString error = event.value(QStringLiteral("file_error")).toString();
        if (reason == QStringLiteral("error"))
            qCWarning(lcMpvPlayer).noquote() << "the stream failed:" << error;
        setState(next);
        emit endOfFile(reason, error);
        return;
    }
    setState(next);
}

void MpvPlayer::onFinished(const QString& why)
{
    m_connectTimer.stop();
    // Closing the IPC here makes pending replies fail before a new process opens a new socket.
    m_ipc->disconnectFromPlayer();
    m_loading = false;
    // A cache pause from the dead process must not carry over into buffering once the new one
    // loads.
    m_pausedForCache = false;
    MpvState next = m_state;
    next.running = false;
    next.loaded = false;
    next.buffering = false;
    setState(next);
    // m_restarts indexes the waits and stops at the last one: the first death in a row waits 300
    // ms, the second 1000 ms, and the fifth and every later one 8000 ms.
    const int wait = restartWaitsMs[std::min<int>(m_restarts, std::size(restartWaitsMs) - 1)];
    ++m_restarts;
    qCWarning(lcMpvPlayer).noquote() << why << "- starting it again in" << wait << "ms";
    emit playerDied(why);
    m_restartTimer.start(wait);
}

void MpvPlayer::setState(const MpvState& next)
{
    // The defaulted equality of MpvState compares every field, tracks included, so a repeated
    // identical report emits nothing.
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged(m_state);
}

// A value that is not an array gives an empty list. Entries without a positive id or a type are
// skipped, for example {"id":0,"type":"audio"} or an entry that is not an object.
QList<MpvTrack> MpvPlayer::tracksFrom(const QJsonValue& value)
{
    QList<MpvTrack> tracks;
    const QJsonArray list = value.toArray();
    for (const QJsonValue& entry : list) {
        const QJsonObject object = entry.toObject();
        MpvTrack track;
        track.id = object.value(QStringLiteral("id")).toInt();
        track.type = object.value(QStringLiteral("type")).toString();
        if (track.id <= 0 || track.type.isEmpty())
            continue;
        track.language = object.value(QStringLiteral("lang")).toString();
        track.title = object.value(QStringLiteral("title")).toString();
        track.codec = object.value(QStringLiteral("codec")).toString();
        track.selected = object.value(QStringLiteral("selected")).toBool();
        tracks << track;
    }
    return tracks;
}
