#pragma once

#include <QString>

// The announcement files in the program folder: the announcement poller writes them
// and the options dialog reads the archive as the user's read history.
struct AnnouncementFiles
{
    // The latest announcement, one quoted record.
    static QString newsFileName() { return QStringLiteral("news.dat"); }
    // Every announcement shown so far, one quoted record a line.
    static QString archiveFileName() { return QStringLiteral("newsarchive.dat"); }
};
