#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Stands in for the desktop's players (mpv, VLC, Celluloid) for as long as it lives:
// programs of those names, first on the PATH, that only write down each start
// and its arguments. The PATH is as before once it goes.
class FakePlayerProgram
{
public:
    FakePlayerProgram() : m_path(qgetenv("PATH"))
    {
        for (const char* name : {"mpv", "vlc", "celluloid"}) {
            QFile program(m_dir.filePath(QString::fromLatin1(name)));
            if (!program.open(QIODevice::WriteOnly))
                continue;
            // One line per start: the program's name and its arguments, NUL-free.
            program.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$(basename \"$0\")\" >> '%1'\n"
                                         "for a in \"$@\"; do printf ' %s' \"$a\" >> '%1'; done\n"
                                         "echo >> '%1'\n")
                              .arg(log())
                              .toUtf8());
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_path);
    }
    ~FakePlayerProgram() { qputenv("PATH", m_path); }
    Q_DISABLE_COPY_MOVE(FakePlayerProgram)

    bool isValid() const { return m_dir.isValid(); }
    // One line per start, "mpv -- http://...".
    QStringList starts() const
    {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("starts.log")); }

    QTemporaryDir m_dir;
    QByteArray m_path;
};
