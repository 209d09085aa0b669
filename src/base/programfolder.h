#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The per-user folder that holds everything the program keeps between runs:
// "settings.dat", "themes.dat", the announcement files, the skins under "skin" and
// the sounds under "resources/sounds".
class ProgramFolder
{
public:
    explicit ProgramFolder(QString path);

    // --home wins over ZAVREK_HOME, which wins over the platform's per-user
    // application-data folder.
    static QString resolvePath(const QString& homeOption);
    // Where the bundled skins and sounds are read from when seeding: $ZAVREK_DATA_DIR,
    // else the data folder at its fixed place from the program's folder.
    static QString bundledDataPath();

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;
    // program folder / skin / skinName / file
    QString skinFilePath(const QString& skinName, const QString& file) const;
    QString skinRoot() const;
    // program folder / resources / sounds / file
    QString soundFilePath(const QString& file) const;

    // Creates the folder if needed and copies in every bundled file the user does
    // not have yet. Never overwrites. Returns false when the folder cannot be made,
    // or cannot be listed and written.
    bool seed(const QString& bundleDir) const;

private:
    QString m_path;
};

// Replaces a file's content as one step: a crash or a full disk mid-write leaves
// the old content in place. Returns false on failure.
bool writeFileAtomically(const QString& path, const QByteArray& content);
// Appends to a file in one write, creating it if needed. Returns false on failure.
bool appendToFile(const QString& path, const QByteArray& content);
// Appends one line-ended record to a file of such records, creating it if needed,
// in one write. Nothing already in the file is changed: a file that does not end
// with a line end (a last record written without one, or part of a record that a
// crash cut short, since the kernel stops a killed writer between pages) gets one
// before the record. Returns false on failure.
bool appendRecord(const QString& path, const QByteArray& record);
// The whole file, or std::nullopt when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);
