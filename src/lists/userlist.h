#pragma once

#include "vocabulary/localisedtext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One channel list of the user's: where its channels come from, how the menu names
// it, and whether the menu shows it.
struct UserList
{
    enum class Kind
    {
        Address,  // an http or https address
        File,     // a local file
        Provider, // a provider panel's server address, user name and password
    };

    // Lower-case letters and digits, at most 12, kept for the list's life: every
    // channel id of the list starts with it, so favourites outlive refreshes.
    QString id;
    QString name;
    Kind kind = Kind::Address;
    // The address or the file; for a provider login the panel's server address.
    QString location;
    QString user;
    // Held in memory only: on disk it lives in the secret store.
    QString password;
    // Guides besides the ones the list names itself.
    QStringList guides;
    bool enabled = true;
    // From zavrek.conf: shown in the window but changed only in the file.
    bool fromConf = false;
};

// What the server last said about a list, in the program's own terms.
struct UserListState
{
    // -1 while no copy of the list was ever read.
    int channels = -1;
    QDateTime updated;
    // In both languages: the window shows the one it speaks.
    zavrek::LocalisedText lastError;
    bool refreshing = false;
};
