/*
 * Reads and writes the two small option files in the program folder. Each call builds the file's
 * path through the folder, reads the whole file and hands its text to the quoted-record reader, or
 * formats the new content and passes it to writeFileAtomically rather than editing the file in
 * place.
 */
#include "base/settingsfiles.h"

#include "base/quotedrecord.h"

SettingsFiles::SettingsFiles(const ProgramFolder& folder) : m_folder(folder) {}

QStringList SettingsFiles::readSettingsRecord(int count) const
{
    const auto bytes = readWholeFile(m_folder.filePath(settingsFileName()));
    // An unreadable file becomes empty text, so the reader still runs and the fields it returns
    // come out empty.
    QuotedRecordReader reader(bytes ? QString::fromUtf8(*bytes) : QString());
    return reader.readFields(count);
}

bool SettingsFiles::writeSettingsRecord(int showPopups, int playSound, int publishNowPlaying,
                                        int alwaysOnTop, const QString& skinName) const
{
    const QStringList fields = {QString::number(showPopups), QString::number(playSound),
                                QString::number(publishNowPlaying), QString::number(alwaysOnTop),
                                skinName};
    return writeFileAtomically(m_folder.filePath(settingsFileName()),
                               QuotedRecord::format(fields).toUtf8());
}

std::optional<int> SettingsFiles::readThemeIndex() const
{
    const auto bytes = readWholeFile(m_folder.filePath(themesFileName()));
    // A missing or unreadable file means theme 0, unlike a file that holds something other than a
    // whole number.
    if (!bytes)
        return 0;
    QuotedRecordReader reader(QString::fromUtf8(*bytes));
    const QString field = reader.readField().value_or(QString()).trimmed();
    if (field.isEmpty())
        return 0;
    bool ok = false;
    // Example: " 3 " trims to "3" and gives 3; "3.5" or "x" fails toInt and gives std::nullopt.
    const int index = field.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return index;
}

bool SettingsFiles::writeThemeIndex(int index) const
{
    // Example: index 7 writes the bytes " 7 \r\n".
    const QByteArray line = " " + QByteArray::number(index) + " \r\n";
    return writeFileAtomically(m_folder.filePath(themesFileName()), line);
}

bool SettingsFiles::fieldEqualsOne(const QString& field)
{
    bool ok = false;
    // Read as a double, so " 1 " and "1.0" both count as one, while "2" or "yes" do not.
    const double value = field.trimmed().toDouble(&ok);
    return ok && value == 1.0;
}
