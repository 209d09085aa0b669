/*
 * Turns a page's media report into a checked Request and into command-line arguments for each
 * known player. ExternalPlayerRequests listens on the player pane and on the current full-screen
 * pane. It strips the report's "x" prefix, validates the rest through fromReport, and hands the
 * request to the ExternalPlayer. It then emits handled with that call's result.
 */
#include "panes/externalplayer.h"

#include "base/browserpane.h"
#include "panes/externalbrowser.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A header value goes on one line: a page must not add headers of its own.
QString headerValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        // Drops characters below 0x20 (carriage return, line feed, tab) and DEL: "a\r\nX: y"
        // becomes "aX: y". The result is then cut to 512 characters.
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    }
    return out.left(512);
}

} // namespace

const QStringList& ExternalPlayer::players()
{
    static const QStringList list = {QStringLiteral("mpv"), QStringLiteral("vlc"),
                                     QStringLiteral("celluloid")};
    return list;
}

std::optional<ExternalPlayer::Request> ExternalPlayer::fromReport(const QString& json)
{
    // Text that is not a JSON object gives an empty object, so the address is empty and isOpenable
    // refuses it.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString url = o.value(QLatin1String("url")).toString();
    // Addresses over 8192 characters are refused whatever they hold.
    if (url.size() > 8192 || !ExternalBrowser::isOpenable(url))
        return std::nullopt;
    return Request{ExternalBrowser::encoded(url),
                   headerValue(o.value(QLatin1String("userAgent")).toString()),
                   headerValue(o.value(QLatin1String("referrer")).toString())};
}

QStringList ExternalPlayer::arguments(const QString& player, const Request& request)
{
    QStringList args;
    // An unknown player name gets no header options, only "--" and the address.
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
    // After "--" the address is read as the stream, even when it starts with "-".
    args << QStringLiteral("--") << request.url;
    return args;
}

ExternalPlayerRequests::ExternalPlayerRequests(BrowserPane* player, ExternalPlayer& external,
                                               QObject* parent)
    : QObject(parent), m_external(external)
{
    watch(player);
}

void ExternalPlayerRequests::setFullScreenPane(BrowserPane* pane)
{
    // The same pane is not connected twice, which would hand each report on twice.
    if (pane == m_fullScreen)
        return;
    // Only the previous full-screen pane is disconnected; the player pane given to the constructor
    // stays connected. A pane already destroyed reads null here, and its connections are gone with
    // it.
    if (m_fullScreen)
        disconnect(m_fullScreen, nullptr, this, nullptr);
    m_fullScreen = pane;
    watch(pane);
}

void ExternalPlayerRequests::watch(BrowserPane* pane)
{
    if (pane)
        connect(pane, &BrowserPane::mediaReport, this, &ExternalPlayerRequests::onReport);
}

void ExternalPlayerRequests::onReport(const QString& text)
{
    // Reports not starting with "x" carry other things and are ignored; the rest after the prefix
    // is the JSON.
    if (!text.startsWith(u'x'))
        return;
    const auto request = ExternalPlayer::fromReport(text.mid(1));
    if (!request)
        return;
    // handled is emitted only for a report that passed the checks.
    emit handled(m_external.open(*request));
}
