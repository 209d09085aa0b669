#pragma once

#include "base/programfolder.h"

#include <QStringList>

#include <optional>

// "settings.dat" (the options) and "themes.dat" (the current theme position).
// Each call opens, reads or writes one record and closes the file again.
class SettingsFiles
{
public:
    explicit SettingsFiles(const ProgramFolder& folder);

    // The first `count` fields of the first record; missing fields are empty, and
    // all are empty when the file cannot be read.
    QStringList readSettingsRecord(int count) const;
    // Replaces the whole file with one record of five quoted fields.
    bool writeSettingsRecord(int showPopups, int playSound, int publishNowPlaying, int alwaysOnTop,
                             const QString& skinName) const;

    // The first field as a whole number: 0 for a missing or empty file, std::nullopt
    // for a field that is not a whole number (which selects no theme).
    std::optional<int> readThemeIndex() const;
    // One printed number line: a blank, the digits, a blank, CR LF.
    bool writeThemeIndex(int index) const;

    static QString settingsFileName() { return QStringLiteral("settings.dat"); }
    static QString themesFileName() { return QStringLiteral("themes.dat"); }

    // A field taken as a number, the way the readers of fields 1 and 2 compare it
    // with 1: blanks around it are ignored, anything else that is not a whole
    // number compares unequal.
    static bool fieldEqualsOne(const QString& field);

private:
    const ProgramFolder& m_folder;
};
