/*
 * Creates owner-only folders (0700) and files (0600). writePrivateFile() makes the folder private
 * first, then replaces the file through QSaveFile, so a failed write leaves the old content.
 */
#include "lists/privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    // Set even on an existing folder, so a looser mode is tightened; parent folders keep theirs.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

bool writePrivateFile(const QString& path, const QByteArray& content)
{
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before the content: a reader that opens the new file early finds it closed.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (file.write(content) != content.size())
        return false;
    return file.commit();
}
