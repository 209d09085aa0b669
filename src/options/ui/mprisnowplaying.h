#pragma once

#include "options/messengerwindows.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The desktop's now-playing channel stands in for the messenger window on
// Linux: the program appears as an MPRIS media player on the session bus, and
// every now-playing record it is handed becomes that player's state. Desktop
// media widgets then show the programme's caption. Property reads are answered
// from the state held here and changes go out as signals, so nothing here ever
// waits on another process. Without a bus there is no window to find and
// publishing does nothing.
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

    // True when connected and the player object is on the bus.
    bool isAvailable() const { return m_registered; }
    // The bus name once the bus has granted one, else empty.
    QString busName() const { return m_busName; }

    QString playbackStatus() const;
    QVariantMap metadata() const;

signals:
    void busNameAcquired(const QString& name);

private:
    void requestName(const QString& name, bool fallBackToInstance);
    void announce(const QVariantMap& changed);

    QDBusConnection m_connection;
    bool m_registered = false;
    QString m_busName;
    bool m_playing = false;
    QString m_title;
    QString m_artist;
    quint64 m_track = 0;
};
