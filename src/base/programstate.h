#pragma once

#include "base/serverbases.h"

#include <QString>

// The program variables of the main window, shared by the subsystems that read or
// write them. One instance lives as long as the main window.
struct ProgramState
{
    // English names of the user's language and country ("Turkish", "Turkey").
    QString language;
    QString country;
    // Folder name of the skin under "skin" in the program folder.
    QString skinName;
    // "1" when what is playing is published to the desktop, else "0".
    QString showNowPlaying = QStringLiteral("0");
    // True unless a messenger recommendation awaits its answer page.
    bool recommendIdle = true;
    // True once the orderly close has begun.
    bool closing = false;
    // Counter of the panel timer.
    int panelTicks = 0;

    ServerBases bases;

    // The skin folder whose pictures are loaded. A new user has no settings yet and
    // so no skin name; they get the bundled skin instead of a window without one.
    QString skinFolder() const { return skinName.isEmpty() ? defaultSkinName() : skinName; }
    static QString defaultSkinName() { return QStringLiteral("mavi"); }

    bool isTurkish() const { return language == QLatin1String("Turkish"); }
    // "/zavrek_tr_v3/" for a Turkish user, "/zavrek_eng_v3/" otherwise.
    QString languageFolder() const
    {
        return isTurkish() ? QStringLiteral("/zavrek_tr_v3/") : QStringLiteral("/zavrek_eng_v3/");
    }
};
