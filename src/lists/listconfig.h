#pragma once

#include "lists/userlist.h"

#include <QList>
#include <QString>
#include <QStringList>

// The list lines of zavrek.conf: "playlist=ADDRESS-OR-FILE" and "guide=ADDRESS-OR-FILE"
// (each may repeat) and "list-refresh-minutes=N".
class ListConfig
{
public:
    struct Result
    {
        // One list per playlist line, in the file's order, each with every guide line.
        QList<UserList> lists;
        int refreshMinutes = defaultRefreshMinutes();
        // Plain words for lines that could not be used; the rest still counts.
        QStringList warnings;
    };

    static int defaultRefreshMinutes() { return 720; }
    static QString playlistKey() { return QStringLiteral("playlist"); }
    static QString guideKey() { return QStringLiteral("guide"); }
    static QString refreshKey() { return QStringLiteral("list-refresh-minutes"); }

    // `confText` is the whole of zavrek.conf; a relative file is taken from
    // `folder` (the program folder).
    static Result read(const QString& confText, const QString& folder);

    // An id of lower-case letters and digits that stays the same as long as the
    // line names the same list: the line may move within the file.
    static QString idFor(const QString& location);
};
