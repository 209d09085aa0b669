#include "serveroptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zavrek::server {

ServerOptions ServerOptions::defaults()
{
    // An installed program finds its files beside its binary, wherever its prefix was
    // moved to; only a program started from the build folder reads the source tree
    // (and hls.js from the npm install there).
    QString share = QStringLiteral(ZAVREK_SERVER_SHARE_DIR);
    QString vendor = QStringLiteral(ZAVREK_SERVER_VENDOR_DIR);
    if (QCoreApplication::instance()) {
        const QString binDir = QCoreApplication::applicationDirPath();
        const QString installed =
            QDir::cleanPath(binDir + QStringLiteral("/../share/zavrek/server"));
        const QString buildDir =
            QFileInfo(QStringLiteral(ZAVREK_SERVER_BUILD_DIR)).canonicalFilePath();
        const bool inBuild = !buildDir.isEmpty() &&
                             (binDir == buildDir || binDir.startsWith(buildDir + QLatin1Char('/')));
        if (QFileInfo(installed + QStringLiteral("/channels.m3u")).isFile() || !inBuild) {
            share = installed;
            vendor = installed + QStringLiteral("/vendor");
        }
    }
    ServerOptions o;
    o.dataDir = share;
    o.playlistFile = share + QStringLiteral("/channels.m3u");
    o.announcementsFile = share + QStringLiteral("/announcements.txt");
    o.vendorDir = vendor;
    return o;
}

} // namespace zavrek::server
