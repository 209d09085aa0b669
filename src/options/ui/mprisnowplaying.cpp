/*
 * Presents now-playing records to the desktop as an MPRIS player. The constructor attaches the
 * root and player adaptors, registers the object and asks for the bus name without waiting.
 * findNext yields one pseudo-window while registered, so a publishing walk sends each record here.
 * send parses the record, keeps the playing flag, title, artist and a track counter, and
 * broadcasts only the changes through PropertiesChanged.
 */
#include "options/ui/mprisnowplaying.h"

#include "options/ui/mprisplayeradaptor.h"
#include "options/ui/mprisrootadaptor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace {

// The only handle findNext hands out; 0 ends a caller's walk.
constexpr MessengerWindows::Handle kPlayerHandle = 1;

// RequestName flag and replies of the bus daemon.
constexpr uint kDoNotQueue = 4;
// Replies 1 and 4 both mean the name is ours; with DoNotQueue, any other reply means another owner
// has it.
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
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!m_connection.isConnected())
        return;
    // Registering the object is local to the connection; the name request is the
    // only bus round trip, and it is not waited for.
    m_registered = m_connection.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors);
    if (m_registered)
        requestName(serviceName(), true);
}

MprisNowPlaying::~MprisNowPlaying()
{
    if (!m_registered)
        return;
    m_connection.unregisterObject(objectPath());
    // Empty when no name was ever granted. The release is sent without waiting for its answer.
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
    call << name << kDoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, name, fallBackToInstance](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                // An error reply is neither granted nor retried. A refusal retries once: for
                // example, pid 4321 asks for serviceName() plus ".instance4321", and passing false
                // stops any further fallback.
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
    // After 0 it returns 1, and after 1 it returns 0, so a walk visits exactly one window.
    return (m_registered && after == 0) ? kPlayerHandle : 0;
}

void MprisNowPlaying::send(Handle window, const NowPlayingRecord& record)
{
    if (window != kPlayerHandle || !m_registered)
        return;
    const auto fields = NowPlayingText::parse(record);
    if (!fields)
        return;

    const bool playing = fields->isPublishing();
    // The title is the second field and the artist the trimmed first; when the flag says not
    // publishing, both are empty.
    const QString title = playing ? fields->second : QString();
    const QString artist = playing ? fields->first.trimmed() : QString();
    // A repeated record announces nothing.
    if (playing == m_playing && title == m_title && artist == m_artist)
        return;

    const bool statusChanged = playing != m_playing;
    // A new title or a restart brings a new trackid; an artist-only change keeps it. For example,
    // stopped and then playing the same title raises m_track from 2 to 3.
    if (playing && (title != m_title || !m_playing))
        ++m_track;
    m_playing = playing;
    m_title = title;
    m_artist = artist;

    QVariantMap changed;
    if (statusChanged)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    // Metadata goes out with every change, as an empty map once stopped; PlaybackStatus only when
    // it flipped.
    changed.insert(QStringLiteral("Metadata"), metadata());
    announce(changed);
}

QString MprisNowPlaying::playbackStatus() const
{
    return m_playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap MprisNowPlaying::metadata() const
{
    QVariantMap map;
    if (!m_playing)
        return map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/zavrek/nowplaying/") +
                                                   QString::number(m_track))));
    map.insert(QStringLiteral("xesam:title"), m_title);
    // xesam:artist is a string list, left out when there is no artist.
    if (!m_artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{m_artist});
    return map;
}

void MprisNowPlaying::announce(const QVariantMap& changed)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // Interface, changed properties and an empty invalidated list, in the order PropertiesChanged
    // takes them.
    signal << playerInterface() << changed << QStringList();
    // Queued on the connection; never waits for a listener.
    m_connection.send(signal);
}
