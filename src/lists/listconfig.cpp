/*
 * Turns the text of zavrek.conf into lists: guide lines are resolved once and given to every list,
 * each playlist line becomes an address or file list whose id is hashed from its resolved
 * location, and the refresh line is parsed last. Lines that cannot be used add a warning and are
 * skipped while the rest still count.
 */
#include "lists/listconfig.h"

#include "base/serverbases.h"
#include "lists/userlists.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

ListConfig::Result ListConfig::read(const QString& confText, const QString& folder)
{
    Result result;
    QStringList guides;
    for (const QString& guide : ServerConfig::confValues(confText, guideKey()))
        guides.append(UserLists::isAddress(guide) ? guide : QDir(folder).absoluteFilePath(guide));

    for (const QString& line : ServerConfig::confValues(confText, playlistKey())) {
        UserList list;
        if (UserLists::isAddress(line)) {
            list.kind = UserList::Kind::Address;
            list.location = line;
        } else if (line.contains(QLatin1String("://"))) {
            result.warnings.append(
                // The address itself may carry a password: only its scheme is named.
                QStringLiteral("zavrek.conf playlist=: %1 addresses cannot be read; only http, "
                               "https and files")
                    .arg(line.section(QLatin1String("://"), 0, 0)));
            continue;
        } else {
            list.kind = UserList::Kind::File;
            list.location = QDir(folder).absoluteFilePath(line);
        }
        list.id = idFor(list.location);
        bool duplicate = false;
        // Lines resolving to an id already taken are dropped, and the first of them is kept.
        for (const UserList& earlier : std::as_const(result.lists))
            duplicate = duplicate || earlier.id == list.id;
        if (duplicate)
            continue;
        list.name = UserLists::nameFor(list);
        list.guides = guides;
        list.fromConf = true;
        result.lists.append(list);
    }

    const QString refresh = ServerConfig::confValue(confText, refreshKey());
    // An absent or empty line keeps the default of 720 minutes.
    if (!refresh.isEmpty()) {
        bool ok = false;
        const int minutes = refresh.toInt(&ok);
        if (!ok) {
            result.warnings.append(
                QStringLiteral("zavrek.conf %1=: \"%2\" is not a whole number of minutes; "
                               "lists are refreshed every %3 minutes")
                    .arg(refreshKey(), refresh)
                    .arg(defaultRefreshMinutes()));
        } else {
            // Zero or negative counts become 1: "0" and "-5" both give one minute.
            result.refreshMinutes = std::max(1, minutes);
        }
    }
    return result;
}

QString ListConfig::idFor(const QString& location)
{
    // "c" keeps it apart from the ids the window gives; 11 hex digits make a clash
    // between two lines of one file very unlikely.
    const QByteArray hash =
        QCryptographicHash::hash(location.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The first 11 hex digits of the SHA-1 of the location, behind a "c".
    return QStringLiteral("c") + QString::fromLatin1(hash.left(11));
}
