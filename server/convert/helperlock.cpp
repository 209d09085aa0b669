#include "convert/helperlock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace zavrek::server::convert {

namespace {

// What a helper may see, read-only: programs and their libraries, the dynamic
// linker's cache and the system's certificates and settings of its libraries.
const QStringList systemFolders = {
    QStringLiteral("/usr"),
    QStringLiteral("/bin"),
    QStringLiteral("/sbin"),
    QStringLiteral("/lib"),
    QStringLiteral("/lib32"),
    QStringLiteral("/lib64"),
    QStringLiteral("/libx32"),
    QStringLiteral("/etc/ssl"),
    QStringLiteral("/etc/ca-certificates"),
    QStringLiteral("/etc/alternatives"),
    QStringLiteral("/etc/ld.so.cache"),
    QStringLiteral("/etc/ld.so.conf"),
    QStringLiteral("/etc/ld.so.conf.d"),
};

QString resolve(const QString& program)
{
    const QString found =
        program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).absoluteFilePath();
}

bool insideAllowList(const QString& path)
{
    for (const QString& folder : systemFolders) {
        if (path == folder || path.startsWith(folder + u'/'))
            return true;
    }
    return false;
}

} // namespace

QStringList HelperLock::lockArguments(const QString& programPath)
{
    QStringList a = {QStringLiteral("--unshare-all"), QStringLiteral("--die-with-parent"),
                     QStringLiteral("--new-session"), QStringLiteral("--clearenv"),
                     QStringLiteral("--setenv"),      QStringLiteral("PATH"),
                     QStringLiteral("/usr/bin:/bin")};
    for (const QString& folder : systemFolders) {
        const QFileInfo info(folder);
        if (info.isSymLink())
            // Debian's merged /usr: /lib is a link into /usr, and stays one.
            a << QStringLiteral("--symlink") << info.symLinkTarget() << folder;
        else if (info.exists())
            a << QStringLiteral("--ro-bind") << folder << folder;
    }
    a << QStringLiteral("--dev") << QStringLiteral("/dev") << QStringLiteral("--tmpfs")
      << QStringLiteral("/tmp") << QStringLiteral("--chdir") << QStringLiteral("/");
    // A program outside the system folders (an operator's own build) is seen
    // itself, and nothing beside it.
    if (!insideAllowList(programPath))
        a << QStringLiteral("--ro-bind") << programPath << programPath;
    a << QStringLiteral("--") << programPath;
    return a;
}

HelperLock::HelperLock(const QString& bwrap)
{
    m_bwrap = resolve(bwrap);
    if (m_bwrap.isEmpty() || !QFileInfo(m_bwrap).isExecutable()) {
        m_why = QStringLiteral("bubblewrap (bwrap) is not installed");
        m_bwrap.clear();
        return;
    }
    const QString probe = resolve(QStringLiteral("true"));
    QProcess p;
    p.start(m_bwrap, lockArguments(probe.isEmpty() ? QStringLiteral("/bin/true") : probe));
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        m_why = QStringLiteral("bubblewrap did not start a locked helper in time");
        return;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_why = QStringLiteral("bubblewrap cannot lock helpers in here: %1")
                    .arg(QString::fromUtf8(p.readAllStandardError().trimmed().left(200)));
        return;
    }
    m_available = true;
}

const HelperLock& HelperLock::system()
{
    static const HelperLock lock(QStringLiteral("bwrap"));
    return lock;
}

QStringList HelperLock::wrap(const QString& program, const QStringList& arguments) const
{
    const QString path = resolve(program);
    if (!m_available || path.isEmpty())
        return QStringList{program} + arguments;
    return QStringList{m_bwrap} + lockArguments(path) + arguments;
}

std::unique_ptr<QProcess> startHelper(const QString& program, const QStringList& arguments)
{
    QStringList command = HelperLock::system().wrap(program, arguments);
    auto process = std::make_unique<QProcess>();
    process->setProgram(command.takeFirst());
    process->setArguments(command);
    const pid_t parent = ::getpid();
    // A helper never outlives the thread that started it: when the program is
    // killed, the kernel kills the helper too. Its own process group keeps a
    // terminal's Ctrl+C for the server, which then ends it in order.
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
    });
    process->start(QIODevice::ReadWrite);
    return process;
}

} // namespace zavrek::server::convert
