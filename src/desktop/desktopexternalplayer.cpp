#include "desktop/desktopexternalplayer.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcExternalPlayer, "zavrek.panes.external")

bool DesktopExternalPlayer::open(const Request& request)
{
    for (const QString& name : players()) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            continue;
        if (QProcess::startDetached(program, arguments(name, request))) {
            qCInfo(lcExternalPlayer) << "stream handed to" << name;
            return true;
        }
    }
    qCWarning(lcExternalPlayer) << "no external player (mpv, vlc, celluloid) could be started";
    return false;
}
