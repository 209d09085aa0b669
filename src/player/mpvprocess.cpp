/*
 * Runs mpv as a child process with a fixed command line and a private socket folder, and passes
 * QProcess's signals on as started, finished and failedToStart. start first tears down any earlier
 * process and folder, then makes a new temporary folder whose "ipc" file is the socket path given
 * to mpv. stop cuts the process's signals, kills it, waits up to three seconds and removes the
 * folder, which leaves the socket path empty. The destructor calls stop.
 */
#include "player/mpvprocess.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMpvProcess, "zavrek.player.process")

const QStringList MpvProcess::networkProtocols = {
    QStringLiteral("http"), QStringLiteral("https"),  QStringLiteral("tcp"),
    QStringLiteral("tls"),  QStringLiteral("crypto"), QStringLiteral("httpproxy"),
};

MpvProcess::MpvProcess(MpvOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

MpvProcess::~MpvProcess()
{
    stop();
}

// Static, so the command line can be built and checked without a process. --idle=yes keeps mpv
// running with nothing loaded, so one process can take load after load.
QStringList MpvProcess::arguments(const MpvOptions& options, const QString& socketPath)
{
    const QString protocols = networkProtocols.join(u',');
    QStringList args = {
        QStringLiteral("--no-config"),
        QStringLiteral("--no-input-default-bindings"),
        QStringLiteral("--input-vo-keyboard=no"),
        QStringLiteral("--input-terminal=no"),
        QStringLiteral("--osc=no"),
        QStringLiteral("--load-scripts=no"),
        QStringLiteral("--ytdl=no"),
        QStringLiteral("--idle=yes"),
        QStringLiteral("--msg-level=all=warn"),
        // The playlist's entries stay to the demuxer, whose fetches are held to the
        // network protocols: an HLS playlist cannot point mpv at a local file.
        QStringLiteral("--load-unsafe-playlists=no"),
        QStringLiteral("--demuxer-lavf-o=protocol_whitelist=[%1]").arg(protocols),
        QStringLiteral("--stream-lavf-o=protocol_whitelist=[%1]").arg(protocols),
        QStringLiteral("--hwdec=auto-safe"),
        QStringLiteral("--input-ipc-server=%1").arg(socketPath),
    };
    // With a window id mpv draws into that window and is made to open it; with 0 it gets only
    // --force-window=no.
    if (options.windowId != 0) {
        args << QStringLiteral("--wid=%1").arg(options.windowId)
             << QStringLiteral("--force-window=yes");
    } else {
        args << QStringLiteral("--force-window=no");
    }
    // An empty output adds no flag, leaving the choice to mpv.
    if (!options.audioOutput.isEmpty())
        args << QStringLiteral("--ao=%1").arg(options.audioOutput);
    if (!options.videoOutput.isEmpty())
        args << QStringLiteral("--vo=%1").arg(options.videoOutput);
    return args;
}

bool MpvProcess::start()
{
    // Stopping first means a second start kills the running mpv and removes its folder, and each
    // start gives a new socket path.
    stop();
    // The socket obeys whoever can reach it: it lives in a folder of the user's
    // alone (QTemporaryDir makes it 0700; set again in case the umask says more).
    // Without a session's runtime folder (a service, a test run), the temporary one.
    QString base = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                       ? QString()
                       : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    // The XXXXXX template gets a unique suffix, so two players get separate folders.
    m_folder =
        std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("zavrek-mpv-XXXXXX")));
    if (!m_folder->isValid() ||
        !QFile::setPermissions(m_folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner)) {
        m_error = QStringLiteral("cannot make the player's socket folder under %1").arg(base);
        qCWarning(lcMpvProcess).noquote() << m_error;
        // Dropping the folder leaves socketPath() empty, and no process is made.
        m_folder.reset();
        return false;
    }
    m_error.clear();

    m_process = std::make_unique<QProcess>();
    QProcess* process = m_process.get();
    process->setProgram(m_options.program);
    process->setArguments(arguments(m_options, socketPath()));
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    // Runs in the child after the fork and before the program starts. The parent's pid is read
    // before the fork because PR_SET_PDEATHSIG acts only on a parent death after the call.
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) // the program died before the line above
            ::_exit(127);
    });
    // mpv's merged output is read only to be logged at debug level, one entry per non-empty line.
    connect(process, &QProcess::readyRead, this, [process] {
        const QList<QByteArray> lines = process->readAll().split('\n');
        for (const QByteArray& line : lines)
            if (!line.trimmed().isEmpty())
                qCDebug(lcMpvProcess).noquote() << QString::fromUtf8(line);
    });
    connect(process, &QProcess::started, this, &MpvProcess::started);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return; // a crash is told by finished
        // m_error is set before the signal, so errorString() matches the message it carries.
        m_error =
            QStringLiteral("cannot run %1: %2").arg(m_options.program, process->errorString());
        qCWarning(lcMpvProcess).noquote() << m_error;
        emit failedToStart(m_error);
    });
    // Reaches listeners only when mpv ends by itself, because stop disconnects these handlers
    // before killing it. A crash gives "the player died"; a normal exit gives its code, for
    // example "the player ended with code 2".
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        m_error = status == QProcess::CrashExit
                      ? QStringLiteral("the player died")
                      : QStringLiteral("the player ended with code %1").arg(exitCode);
        qCWarning(lcMpvProcess).noquote() << m_error;
        emit finished(m_error);
    });
    qCDebug(lcMpvProcess).noquote()
        << "starting" << m_options.program << process->arguments().join(u' ');
    // Standard input is the null device, so nothing is written to mpv. start returns true before
    // the program is known to run; a failure arrives later through failedToStart.
    process->start(QIODevice::ReadOnly);
    return true;
}

void MpvProcess::stop()
{
    if (m_process) {
        // Handlers are cut before the kill, so it emits no finished signal and MpvPlayer schedules
        // no restart. waitForFinished then blocks for up to three seconds.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
        m_process.reset();
    }
    m_folder.reset();
}

bool MpvProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 MpvProcess::processId() const
{
    // 0 when no process is running, for example before start or after stop.
    return isRunning() ? m_process->processId() : 0;
}

QString MpvProcess::socketPath() const
{
    // Empty without a folder: before start, after stop, or after a failed start.
    return m_folder ? m_folder->filePath(QStringLiteral("ipc")) : QString();
}
