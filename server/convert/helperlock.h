#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace zavrek::server::convert {

// The lock the media helpers (ffmpeg) run in: bubblewrap from Debian gives each
// helper a file system of its own that holds only an allow-list of system
// folders, read-only (the programs, their libraries, the certificates), nothing
// of the user's (no home, no data folder, an empty /tmp), no network (a helper
// reads a pipe), no other namespaces of the machine, a session of its own, and
// an end with its parent.
//
// Where the system refuses (bwrap missing, or namespaces not allowed), helpers
// run as they always did; `why()` says so for the log.
class HelperLock final
{
public:
    // The system's lock, tried once per process.
    static const HelperLock& system();
    // A lock by the bubblewrap program at `bwrap` (a name is looked up on PATH),
    // tried now.
    explicit HelperLock(const QString& bwrap);

    bool available() const { return m_available; }
    // Why it is not available.
    const QString& why() const { return m_why; }
    // The program to start, and its arguments, that run `program arguments`
    // locked in; as they are when the lock is not available.
    QStringList wrap(const QString& program, const QStringList& arguments) const;

    // The bubblewrap arguments for `programPath`, ending in "--" and the path.
    static QStringList lockArguments(const QString& programPath);

private:
    bool m_available = false;
    QString m_bwrap;
    QString m_why;
};

// A helper process of `program`, locked in where the system allows: it dies with
// the thread that started it, keeps to its own process group, and is started
// with its standard input and output as pipes.
std::unique_ptr<QProcess> startHelper(const QString& program, const QStringList& arguments);

} // namespace zavrek::server::convert
