#include "base/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

ProgramFolder::ProgramFolder(QString path) : m_path(QDir::cleanPath(std::move(path))) {}

QString ProgramFolder::resolvePath(const QString& homeOption)
{
    if (!homeOption.isEmpty())
        return QDir(homeOption).absolutePath();
    const QString env = qEnvironmentVariable("ZAVREK_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String("/.local/share");
    return base + QLatin1String("/zavrek");
}

QString ProgramFolder::bundledDataPath()
{
    const QString env = qEnvironmentVariable("ZAVREK_DATA_DIR");
    if (!env.isEmpty())
        return env;
    // Installed or in the build tree (which links the data in at the same place), the
    // data lies at a fixed path from the program's own folder: a moved prefix keeps
    // working, and no path of a checkout is compiled in.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(ZAVREK_BIN_TO_DATA));
}

QString ProgramFolder::filePath(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString ProgramFolder::skinRoot() const
{
    return m_path + QLatin1String("/skin");
}

QString ProgramFolder::skinFilePath(const QString& skinName, const QString& file) const
{
    return skinRoot() + QLatin1Char('/') + skinName + QLatin1Char('/') + file;
}

QString ProgramFolder::soundFilePath(const QString& file) const
{
    return m_path + QLatin1String("/resources/sounds/") + file;
}

bool ProgramFolder::seed(const QString& bundleDir) const
{
    if (!QDir().mkpath(m_path))
        return false;
    // A folder the program can neither list nor write keeps no settings and no skin:
    // better to say so than to run without either.
    const QFileInfo folder(m_path);
    if (!folder.isReadable() || !folder.isWritable() || !folder.isExecutable())
        return false;
    const QDir source(bundleDir);
    const QStringList roots = {QStringLiteral("skin"), QStringLiteral("resources")};
    for (const QString& root : roots) {
        QDirIterator it(source.filePath(root), QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString relative = source.relativeFilePath(from);
            const QString to = filePath(relative);
            if (QFileInfo::exists(to))
                continue;
            QDir().mkpath(QFileInfo(to).absolutePath());
            // Copy through a temporary name so a half-copied picture never appears.
            const QString partial = to + QLatin1String(".part");
            QFile::remove(partial);
            if (QFile::copy(from, partial)) {
                QFile(partial).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
                if (!QFile::rename(partial, to))
                    QFile::remove(partial);
            }
        }
    }
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content sits in the file's buffer until it is flushed; a write that
    // fails then (a full disk) must cancel the replacement, which commit() alone
    // would not notice.
    if (file.write(content) != content.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool appendToFile(const QString& path, const QByteArray& content)
{
    // Unbuffered: the content goes to the file in one write request, not in
    // buffer-sized pieces that a crash could separate.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    return file.write(content) == content.size();
}

bool appendRecord(const QString& path, const QByteArray& record)
{
    // The last line is ended first, in the same write as the record, so that the
    // record starts a line of its own; nothing the file holds is changed.
    QByteArray lineEnd;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        char last = 0;
        if (!file.seek(file.size() - 1) || !file.getChar(&last))
            return false;
        if (last == '\r')
            lineEnd = "\n"; // cut between the two characters of a line end
        else if (last != '\n')
            lineEnd = "\r\n";
    }
    return appendToFile(path, lineEnd + record);
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
