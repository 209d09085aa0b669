#pragma once

#include "vocabulary/localisedtext.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zavrek {

// One channel list the user (or an operator) asked the server to show: its menu
// section, where its channels come from and which guides go with it.
struct ListSource
{
    // Chosen by whoever owns the list and kept for its life: lower-case letters and
    // digits only, at most 12. It is part of every channel id of the list, so that
    // favourites and recent channels stay valid across refreshes and restarts.
    QString id;
    // The menu's top section.
    QString name;
    // An http or https address, or a local file.
    QString playlist;
    // Guides besides the ones the list's header names: addresses or files.
    QStringList guides;
    // Added to every programme time of the list's guides.
    int offsetMinutes = 0;
    bool enabled = true;
};

// What the list window shows of a list.
struct ListStatus
{
    QString id;
    // -1 while no copy of the list was ever read.
    int channels = -1;
    // When the copy in use was fetched (a file: when its read began); invalid when
    // there is none.
    QDateTime updated;
    // Plain words for the last try when it failed; empty when it succeeded.
    LocalisedText lastError;
    bool refreshing = false;
};

} // namespace zavrek
