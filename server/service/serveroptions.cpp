#include "service/serveroptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zavrek::server {

namespace {

// The folder of the running program: installed anywhere, or one folder below the
// build folder, whose share/ mirrors the installed one.
QString programDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
}

} // namespace

ServerOptions ServerOptions::defaults()
{
    const QString share = QDir::cleanPath(programDir() + QStringLiteral("/" ZAVREK_BIN_TO_DATA) +
                                          QStringLiteral("/server"));
    // The data folder is where the bundled list really lies: the build folder only
    // links to the source tree's, and a link that leads out of the data folder is
    // never followed.
    const QString list = QFileInfo(share + QStringLiteral("/channels.m3u")).canonicalFilePath();
    const QString data = list.isEmpty() ? share : QFileInfo(list).path();
    ServerOptions o;
    o.dataDir = data;
    o.playlistFile = data + QStringLiteral("/channels.m3u");
    o.announcementsFile = data + QStringLiteral("/announcements.txt");
    o.vendorDir = share + QStringLiteral("/vendor");
    return o;
}

} // namespace zavrek::server
