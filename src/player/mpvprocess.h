#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

// How the player process is started.
struct MpvOptions
{
    QString program = QStringLiteral("mpv");
    // mpv's --ao and --vo; empty leaves mpv's own choice (the tests name "null").
    QString audioOutput;
    QString videoOutput;
    // A native window to draw into (--wid); 0 for none. Embedding is left for the
    // wiring into playback: a container window on the player page's video area.
    quint64 windowId = 0;
};

// Debian's mpv as a process of its own, locked down: no user configuration, scripts,
// youtube-dl hook, key bindings, on-screen controller or window input; nested
// fetches (HLS segments, keys) only over network protocols; driven over a JSON IPC
// socket in a folder only the user can open. Addresses never go on its command
// line, where every user of the machine could read them: they go over the socket.
// The kernel kills it when the program dies, so it never outlives the program.
class MpvProcess final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MpvProcess)

public:
    // The protocols mpv's demuxer may open on its own: what HLS over HTTP(S) needs.
    static const QStringList networkProtocols;

    explicit MpvProcess(MpvOptions options, QObject* parent = nullptr);
    ~MpvProcess() override;

    // Starts mpv (again); false, with errorString(), when its socket folder cannot
    // be made. A failure to run the program shows as failedToStart().
    bool start();
    // Ends mpv without a finished() signal; waits until it is gone.
    void stop();
    bool isRunning() const;
    qint64 processId() const;
    QString socketPath() const;
    QString errorString() const { return m_error; }

    // The command line for a socket at `socketPath` (never an address).
    static QStringList arguments(const MpvOptions& options, const QString& socketPath);

signals:
    void started();
    // mpv ended without stop(): crashed, was killed or quit; `why` says which.
    void finished(const QString& why);
    // The program could not be run at all (not installed, not executable).
    void failedToStart(const QString& why);

private:
    MpvOptions m_options;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
};
