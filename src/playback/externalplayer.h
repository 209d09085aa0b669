#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct MediaReport;

// A media player installed on the desktop (mpv, VLC or Celluloid) that plays a
// stream this program's engine cannot: the player page offers it when this
// computer cannot convert the stream fast enough.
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
    // What the player page asks for when its answer (op "external") names a
    // stream an outside player may be given: an http or https address with a
    // host; the user agent and referrer without line breaks or other control
    // characters. Only these come from the page, never the program to run.
    static std::optional<Request> fromReport(const MediaReport& report);
    // The arguments for `player` (one of players()). The address comes after "--":
    // whatever it holds, no player reads it as an option of its own.
    static QStringList arguments(const QString& player, const Request& request);
};
