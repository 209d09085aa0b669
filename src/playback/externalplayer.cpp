/*
 * Turns the page's "external" answer into a launch request and builds each known player's command
 * line from it. fromReport accepts only an address of at most 8192 characters that ExternalBrowser
 * accepts, and it strips control characters from both header values. arguments() maps the values
 * to each player's own option names, skips empty ones, and always ends with "--" and the address.
 */
#include "playback/externalplayer.h"

#include "base/mediareport.h"
#include "panes/externalbrowser.h"

#include <QJsonObject>

namespace {

// A header value goes on one line: a page must not add headers of its own.
QString headerValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        // Drops characters below 0x20 and also DEL, so a CR or LF cannot begin a new header line.
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    }
    // Cut after filtering, so at most 512 kept characters remain.
    return out.left(512);
}

} // namespace

const QStringList& ExternalPlayer::players()
{
    static const QStringList list = {QStringLiteral("mpv"), QStringLiteral("vlc"),
                                     QStringLiteral("celluloid")};
    return list;
}

std::optional<ExternalPlayer::Request> ExternalPlayer::fromReport(const MediaReport& report)
{
    const QJsonObject& o = report.answer;
    if (report.kind != MediaReport::Kind::PlayerAnswer ||
        o.value(QLatin1String("op")).toString() != QLatin1String("external"))
        return std::nullopt;
    const QString url = o.value(QLatin1String("url")).toString();
    // Longer addresses and ones ExternalBrowser would not open give no request at all.
    if (url.size() > 8192 || !ExternalBrowser::isOpenable(url))
        return std::nullopt;
    return Request{ExternalBrowser::encoded(url),
                   headerValue(o.value(QLatin1String("userAgent")).toString()),
                   headerValue(o.value(QLatin1String("referrer")).toString())};
}

QStringList ExternalPlayer::arguments(const QString& player, const Request& request)
{
    QStringList args;
    if (player == QLatin1String("mpv")) {
        if (!request.userAgent.isEmpty())
            args << QStringLiteral("--user-agent=") + request.userAgent;
        if (!request.referrer.isEmpty())
            args << QStringLiteral("--referrer=") + request.referrer;
    } else if (player == QLatin1String("vlc")) {
        if (!request.userAgent.isEmpty())
            args << QStringLiteral("--http-user-agent=") + request.userAgent;
        if (!request.referrer.isEmpty())
            args << QStringLiteral("--http-referrer=") + request.referrer;
    } else if (player == QLatin1String("celluloid")) {
        // Celluloid hands "--mpv-NAME" options to its mpv.
        if (!request.userAgent.isEmpty())
            args << QStringLiteral("--mpv-user-agent=") + request.userAgent;
        if (!request.referrer.isEmpty())
            args << QStringLiteral("--mpv-referrer=") + request.referrer;
    }
    // A player name this code does not know gets only "--" and the address.
    args << QStringLiteral("--") << request.url;
    return args;
}
