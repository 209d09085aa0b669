#include "serveroptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zavrek::server {

ServerOptions ServerOptions::defaults()
{
    // An installed program finds its files next to its binary; a build runs from
    // the source tree.
    QString share = QStringLiteral(ZAVREK_SERVER_SHARE_DIR);
    QString vendor = QStringLiteral(ZAVREK_SERVER_VENDOR_DIR);
    if (QCoreApplication::instance()) {
        const QDir installed(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/../share/zavrek/server"));
        if (QFileInfo(installed.filePath(QStringLiteral("channels.m3u"))).isFile()) {
            share = installed.absolutePath();
            vendor = installed.absoluteFilePath(QStringLiteral("vendor"));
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
