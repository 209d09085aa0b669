#pragma once

#include "options/messengerwindows.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class MediaController;

// The program as an MPRIS media player on the session bus: what the desktop's
// media controls, keyboard media keys and headset buttons talk to.
//
// Two sources feed it. The media element of the page that plays
// (MediaController) gives the playback status and volume and takes the
// transport commands; the player exists and can be controlled whether or not
// the user lets the program name the programme. The now-playing records stand in
// for the messenger window: only while the user has publishing on does the
// programme's caption reach the metadata. Property reads are answered from the
// state held here and changes go out as signals, only when a value really
// changed, so nothing here waits on another process. Without a bus there is no
// window to find and nothing is published.
class MprisNowPlaying final : public QObject, public MessengerWindows
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MprisNowPlaying)

public:
    static QString serviceName() { return QStringLiteral("org.mpris.MediaPlayer2.zavrek"); }
    static QString objectPath() { return QStringLiteral("/org/mpris/MediaPlayer2"); }
    static QString identity() { return QStringLiteral("Zavrek Media Center"); }

    // On the user's session bus.
    explicit MprisNowPlaying(QObject* parent = nullptr);
    // On the given connection (a private bus in tests).
    explicit MprisNowPlaying(const QDBusConnection& connection, QObject* parent = nullptr);
    ~MprisNowPlaying() override;

    Handle findNext(Handle after) override;
    void send(Handle window, const NowPlayingRecord& record) override;

    // The element the transport acts on; may be null (nothing to control).
    void setMediaControl(MediaController* media);
    // What Raise and Quit do: bring the main window to the front, run the
    // orderly close. Until set, the player cannot be raised or quit.
    void setWindowActions(std::function<void()> raise, std::function<void()> quit);

    // What Next and Previous do (a step of +1 or -1 through the channel list) and
    // whether a channel list is known now; call channelsChanged() when that may
    // have changed. Until set, there is no next or previous.
    void setChannelSteps(std::function<void(int delta)> step, std::function<bool()> available);
    void channelsChanged() { announceChanges(); }
    bool canStep() const { return m_step && m_canStep && m_canStep(); }
    void next();
    void previous();

    // True when connected and the player object is on the bus.
    bool isAvailable() const { return m_registered; }
    // The bus name once the bus has granted one, else empty.
    QString busName() const { return m_busName; }

    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    bool canControl() const;
    bool canRaise() const { return bool(m_raise); }
    bool canQuit() const { return bool(m_quit); }
    // Whether the caption is published now.
    bool isPublishing() const { return m_published; }

    void playPause();
    void play();
    void pause();
    void stop();
    void setVolume(double volume);
    void raise();
    void quit();

signals:
    void busNameAcquired(const QString& name);

private:
    void requestName(const QString& name, bool fallBackToInstance);
    // The player's properties as the desktop sees them now.
    QVariantMap playerProperties() const;
    // Signals the properties that differ from what was last signalled.
    void announceChanges();

    QDBusConnection m_connection;
    bool m_registered = false;
    QString m_busName;
    QPointer<MediaController> m_media;
    std::function<void()> m_raise;
    std::function<void()> m_quit;
    std::function<void(int)> m_step;
    std::function<bool()> m_canStep;
    bool m_published = false;
    QString m_title;
    QString m_artist;
    quint64 m_track = 0;
    QVariantMap m_announced;
};
