/*
 * Publishes the program as an MPRIS player. The constructor exports the two adaptors on a fixed
 * object path and asks for a bus name without waiting, and the adaptors call back into the
 * transport, volume and window methods here. Property values are computed on demand from the
 * MediaController, the now-playing caption and the channel callbacks. announceChanges compares
 * them with the last snapshot in m_announced and emits PropertiesChanged only for the keys that
 * differ. The MessengerWindows side exposes one fixed handle, so now-playing records sent to it
 * update the caption instead of a window.
 */
#include "desktop/mprisnowplaying.h"

#include "desktop/mprisplayeradaptor.h"
#include "desktop/mprisrootadaptor.h"
#include "playback/mediacontroller.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace {

// The only window handle findNext ever reports; 0 means no window.
constexpr MessengerWindows::Handle kPlayerHandle = 1;

// RequestName flag and replies of the bus daemon.
constexpr uint kDoNotQueue = 4;
// These RequestName replies mean the name is ours, either newly granted or held from before.
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

QString playerInterface()
{
    return QStringLiteral("org.mpris.MediaPlayer2.Player");
}

} // namespace

MprisNowPlaying::MprisNowPlaying(QObject* parent)
    : MprisNowPlaying(QDBusConnection::sessionBus(), parent)
{
}

MprisNowPlaying::MprisNowPlaying(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    // The adaptors are created before registering, so ExportAdaptors has them to export.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!m_connection.isConnected())
        return;
    // Registering the object is local to the connection; the name request is the
    // only bus round trip, and it is not waited for.
    m_registered = m_connection.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors);
    if (m_registered)
        requestName(serviceName(), true);
    // This is the first snapshot, so the first announceChanges signals only what differs from the
    // starting state.
    m_announced = playerProperties();
}

MprisNowPlaying::~MprisNowPlaying()
{
    // Nothing was put on the bus, so there is nothing to take off.
    if (!m_registered)
        return;
    m_connection.unregisterObject(objectPath());
    // Only a granted name is released; a request still unanswered goes with its watcher, a child
    // of this object.
    if (!m_busName.isEmpty()) {
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << m_busName;
        m_connection.send(release);
    }
}

void MprisNowPlaying::requestName(const QString& name, bool fallBackToInstance)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // With DoNotQueue, a name already taken is refused at once instead of waiting in the owner
    // queue.
    call << name << kDoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, name, fallBackToInstance](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                // Any other successful reply leads, on the first try only, to one more request
                // with the process id in the name; an error reply ends the attempt.
                const bool granted = !reply.isError() && (reply.value() == kPrimaryOwner ||
                                                          reply.value() == kAlreadyOwner);
                if (granted) {
                    m_busName = name;
                    emit busNameAcquired(name);
                } else if (fallBackToInstance && !reply.isError()) {
                    // Another copy of the program holds the plain name; media
                    // players add an instance suffix then.
                    requestName(name + QStringLiteral(".instance") +
                                    QString::number(QCoreApplication::applicationPid()),
                                false);
                }
            });
}

MessengerWindows::Handle MprisNowPlaying::findNext(Handle after)
{
    // Example: findNext(0) returns 1 and findNext(1) returns 0, so a caller walking the handles
    // sees exactly one window, and none when unregistered.
    return (m_registered && after == 0) ? kPlayerHandle : 0;
}

void MprisNowPlaying::send(Handle window, const NowPlayingRecord& record)
{
    if (window != kPlayerHandle || !m_registered)
        return;
    // A record the parser rejects changes nothing.
    const auto fields = NowPlayingText::parse(record);
    if (!fields)
        return;

    const bool published = fields->isPublishing();
    const QString title = published ? fields->second : QString();
    const QString artist = published ? fields->first.trimmed() : QString();
    // A repeated identical record returns here without signalling.
    if (published == m_published && title == m_title && artist == m_artist)
        return;
    // m_track changes the track id when the title changes or publishing turns on; a change of
    // artist alone, or turning publishing off, keeps it.
    if (published && (title != m_title || !m_published))
        ++m_track;
    m_published = published;
    m_title = title;
    m_artist = artist;
    announceChanges();
}

void MprisNowPlaying::setMediaControl(MediaController* media)
{
    // Drops every connection from the old controller, so its changed signal no longer reaches
    // here.
    if (m_media)
        disconnect(m_media, nullptr, this, nullptr);
    m_media = media;
    if (media)
        connect(media, &MediaController::changed, this, &MprisNowPlaying::announceChanges);
    // Status, volume and the Can properties may differ with the new controller, or with none.
    announceChanges();
}

void MprisNowPlaying::setChannelSteps(std::function<void(int)> step,
                                      std::function<bool()> available)
{
    m_step = std::move(step);
    m_canStep = std::move(available);
    announceChanges();
}

void MprisNowPlaying::next()
{
    // Without both callbacks, or with no channel list now, Next and Previous do nothing.
    if (canStep())
        m_step(1);
}

void MprisNowPlaying::previous()
{
    if (canStep())
        m_step(-1);
}

void MprisNowPlaying::setWindowActions(std::function<void()> raise, std::function<void()> quit)
{
    m_raise = std::move(raise);
    m_quit = std::move(quit);
}

QString MprisNowPlaying::playbackStatus() const
{
    // Buffering is part of playing for the desktop; an element that ended,
    // failed or was stopped, and a page without one, play nothing.
    using S = MediaState::Status;
    switch (m_media ? m_media->state().status : S::None) {
    case S::Playing:
    case S::Waiting:
        return QStringLiteral("Playing");
    case S::Paused:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Stopped");
    }
}

QVariantMap MprisNowPlaying::metadata() const
{
    // A programme is there while its page has a media element; what it is
    // called is told only while the user has publishing on.
    QVariantMap map;
    // With no element the map is empty, which leaves the player without a track.
    if (!m_media || !m_media->state().hasElement())
        return map;
    // Example: controller track 3 and caption count 5 give /org/zavrek/track/3_5, so a new element
    // or a new caption yields a new id.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   QStringLiteral("/org/zavrek/track/%1_%2").arg(m_media->track()).arg(m_track))));
    if (!m_published)
        return map;
    map.insert(QStringLiteral("xesam:title"), m_title);
    if (!m_artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{m_artist});
    return map;
}

double MprisNowPlaying::volume() const
{
    // Full volume is reported while there is no element; a muted element reports 0 whatever its
    // own volume is.
    if (!m_media || !m_media->state().hasElement())
        return 1.0;
    const MediaState state = m_media->state();
    return state.muted ? 0.0 : state.volume;
}

bool MprisNowPlaying::canControl() const
{
    return m_media && m_media->canControl();
}

void MprisNowPlaying::playPause()
{
    // Each command is ignored while canControl is false, matching the CanControl, CanPlay and
    // CanPause properties.
    if (canControl())
        m_media->playPause();
}

void MprisNowPlaying::play()
{
    if (canControl())
        m_media->play();
}

void MprisNowPlaying::pause()
{
    if (canControl())
        m_media->pause();
}

void MprisNowPlaying::stop()
{
    if (canControl())
        m_media->stop();
}

void MprisNowPlaying::setVolume(double volume)
{
    if (canControl())
        m_media->setVolume(volume);
}

void MprisNowPlaying::raise()
{
    // Without window actions set, Raise does nothing; canRaise reports false then.
    if (m_raise)
        m_raise();
}

void MprisNowPlaying::quit()
{
    // After the reply has gone out: the close takes the windows down.
    if (m_quit)
        QMetaObject::invokeMethod(
            this, [this] { m_quit(); }, Qt::QueuedConnection);
}

// CanGoNext and CanGoPrevious share canStep, so they always change together.
QVariantMap MprisNowPlaying::playerProperties() const
{
    const bool control = canControl();
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanControl"), control},
        {QStringLiteral("CanPlay"), control},
        {QStringLiteral("CanPause"), control},
        {QStringLiteral("CanGoNext"), canStep()},
        {QStringLiteral("CanGoPrevious"), canStep()},
    };
}

void MprisNowPlaying::announceChanges()
{
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    // QVariant equality decides a change; a key missing from the last snapshot yields an invalid
    // QVariant and so counts as changed.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // The snapshot is stored even when unregistered or unchanged, so the same change is never
    // signalled twice.
    m_announced = now;
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The empty list names no invalidated properties, because every change carries its new value.
    signal << playerInterface() << changed << QStringList();
    // Queued on the connection; never waits for a listener.
    m_connection.send(signal);
}
