#include "playback/externalplayer.h"

#include "base/mediareport.h"
#include "panes/externalbrowser.h"

#include <QUrl>

const QStringList& ExternalPlayer::players()
{
    static const QStringList list = {QStringLiteral("mpv"), QStringLiteral("vlc"),
                                     QStringLiteral("celluloid")};
    return list;
}

bool ExternalPlayer::isHandable(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return url.size() <= 8192 && ExternalBrowser::isOpenable(url) && parsed.userInfo().isEmpty();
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
    args << QStringLiteral("--") << request.url;
    return args;
}
