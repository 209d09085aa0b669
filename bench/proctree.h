#pragma once

// Whole-process-tree figures from /proc for the benchmarks: the program's web
// engine works in child processes, so a figure of the main process alone misses
// most of its cost.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace proctree {

struct ProcStat
{
    qint64 ppid = 0;
    qint64 ticks = 0;
};

inline std::optional<ProcStat> readStat(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = f.readAll();
    // The command name may hold blanks; the fields after it are plain.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    ProcStat s;
    s.ppid = fields[1].toLongLong();
    s.ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return s;
}

// The process and every descendant, by pid.
inline QList<qint64> tree(qint64 root)
{
    QHash<qint64, qint64> parent;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        if (const auto s = readStat(QStringLiteral("/proc/%1/stat").arg(pid)))
            parent.insert(pid, s->ppid);
    }
    QList<qint64> result{root};
    for (int i = 0; i < result.size(); ++i)
        for (auto it = parent.cbegin(); it != parent.cend(); ++it)
            if (it.value() == result[i])
                result << it.key();
    return result;
}

inline QHash<qint64, qint64> treeTicks(qint64 root)
{
    QHash<qint64, qint64> ticks;
    for (qint64 pid : tree(root))
        if (const auto s = readStat(QStringLiteral("/proc/%1/stat").arg(pid)))
            ticks.insert(pid, s->ticks);
    return ticks;
}

inline qint64 pssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The parts of a process's PSS, to tell which kind of memory moves: private or
// shared heap (anonymous), mapped files and libraries, and shared memory such as
// the frames the web engine's processes hand to each other.
struct PssParts
{
    qint64 total = 0;
    qint64 anon = 0;
    qint64 file = 0;
    qint64 shmem = 0;
};

inline PssParts pssParts(qint64 pid)
{
    PssParts parts;
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return parts;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        const qint64 kb = line.mid(colon + 1).trimmed().split(' ').first().toLongLong();
        if (key == "Pss")
            parts.total = kb;
        else if (key == "Pss_Anon")
            parts.anon = kb;
        else if (key == "Pss_File")
            parts.file = kb;
        else if (key == "Pss_Shmem")
            parts.shmem = kb;
    }
    return parts;
}

// What a web engine process does, from its "--type=" argument; the program's
// own process has none.
inline QString processKind(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("gone");
    for (const QByteArray& arg : f.readAll().split('\0'))
        if (arg.startsWith("--type="))
            return QString::fromLatin1(arg.mid(7));
    return QStringLiteral("main");
}

inline PssParts treePssParts(qint64 root)
{
    PssParts sum;
    for (qint64 pid : tree(root)) {
        const PssParts p = pssParts(pid);
        sum.total += p.total;
        sum.anon += p.anon;
        sum.file += p.file;
        sum.shmem += p.shmem;
    }
    return sum;
}

inline qint64 treePssKb(qint64 root)
{
    qint64 total = 0;
    for (qint64 pid : tree(root))
        total += pssKb(pid);
    return total;
}

// Open file descriptors of the process and every descendant.
inline qint64 treeFds(qint64 root)
{
    qint64 total = 0;
    for (qint64 pid : tree(root))
        total += QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                     .size();
    return total;
}

} // namespace proctree
