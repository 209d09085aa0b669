/*
 * Hands a stream to the first player in players() order that can be started, launched detached
 * with its own argument list.
 */
#include "desktop/desktopexternalplayer.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcExternalPlayer, "zavrek.panes.external")

bool DesktopExternalPlayer::open(const Request& request)
{
    // Every user of the machine can read a program's command line.
    if (!isHandable(request.url)) {
        qCWarning(lcExternalPlayer) << "no external player started: the address is not one a"
                                    << "player may be given";
        return false;
    }
    // A player not on the PATH is skipped, and one that is found but fails to start lets the next
    // one try.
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
