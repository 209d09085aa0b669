#pragma once

#include <QString>
#include <QStringList>

// A media player installed on the desktop (mpv, VLC or Celluloid) that plays a
// stream this program's engine cannot: the player page offers it when this
// computer cannot convert the stream fast enough (PlayerRequests decides when).
class ExternalPlayer
{
public:
    struct Request
    {
        QString url;
        QString userAgent;
        QString referrer;
        friend bool operator==(const Request&, const Request&) = default;
    };

    virtual ~ExternalPlayer() = default;
    // Starts the first installed player on the stream; false when none is
    // installed or it could not be started.
    virtual bool open(const Request& request) = 0;

    // The players tried, in this order.
    static const QStringList& players();
    // Whether `url` may be handed to a player: an http or https address with a
    // host and without a user name or password (other users of the machine can
    // read a program's command line).
    static bool isHandable(const QString& url);
    // The arguments for `player` (one of players()). The address comes after "--":
    // whatever it holds, no player reads it as an option of its own.
    static QStringList arguments(const QString& player, const Request& request);
};
