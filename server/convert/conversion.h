#pragma once

#include "content/channel.h"
#include "convert/conversionplan.h"
#include "convert/streamprobe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include <memory>

class QProcess;

namespace zavrek::server {
class StreamReader;
}

namespace zavrek::server::convert {

// One viewer's conversion: the provider's stream, read here by the relay's
// reader (a raw transport stream byte for byte, HLS segment after segment, each
// address through the relay's rule), the probe that reads its tables, and a
// helper of Debian's ffmpeg that converts what the engine cannot decode. The
// helper reads only its standard input: it opens no address and no file of its
// own, and runs locked in (HelperLock). It is a process of its own (a decoder's
// fault or a hostile stream takes only it down), dies with the thread that
// started it, and ends with this object.
//
// Not a QObject: it lives on the one thread that serves its viewer and runs its
// processes from there, step by step.
class Conversion final
{
public:
    enum class State
    {
        Starting,
        Running,
        // The provider's stream ended or broke off: worth another try.
        Dropped,
        // A helper died (crashed or was killed): worth another try.
        HelperEnded,
        // The stream's codecs changed midway: another try starts anew with them.
        Changed,
        // Nothing the engine could be given (no audio and no video, or no transport
        // stream at all): another try would end the same way.
        Unusable,
        // This machine cannot convert the video fast enough.
        TooSlow,
    };

    // The channel's stream (its address, user agent and referrer).
    Conversion(Channel channel, ConversionLimits limits);
    ~Conversion();
    Q_DISABLE_COPY_MOVE(Conversion)

    // Waits up to `ms` for the helpers, moves what they made along, and returns the
    // converted bytes that are ready (possibly none).
    QByteArray step(int ms);

    State state() const { return m_state; }
    bool isOver() const { return m_state != State::Starting && m_state != State::Running; }
    // Why it is over, for the log.
    const QString& why() const { return m_why; }
    const ConversionPlan& plan() const { return m_plan; }
    // Processor seconds of the converting helper per second of media, over the
    // time it ran; 0 before it made a second of media.
    double load() const;
    double mediaSeconds() const { return m_mediaUs / 1e6; }
    // Milliseconds from the start to the first converted byte; -1 before it.
    qint64 firstByteMs() const { return m_firstByteMs; }
    // Process id of the helper (0 when not running), for the log and tests.
    qint64 converterPid() const;
    // Resident memory of the helper, in bytes.
    qint64 residentBytes() const;

private:
    // Processor seconds (user and system) a process and its children have used so
    // far; -1 when gone.
    static double processorSeconds(qint64 pid);

    void end(State state, const QString& why);
    void startConverter();
    void readProgress();
    void checkSpeed();
    bool readerRuns() const;
    bool readerHasBytes() const;
    // What the reader brought, through the remuxing helper where the stream is
    // fragmented MP4.
    QByteArray takeInput();

    ConversionLimits m_limits;
    // The probe sees the provider's own tables (and a change of codecs midway).
    std::unique_ptr<StreamReader> m_reader;
    // HLS with fMP4 segments: a helper that makes a transport stream of them.
    std::unique_ptr<QProcess> m_remuxer;
    bool m_remuxerClosed = false;
    std::unique_ptr<QProcess> m_converter;
    StreamProbe m_probe;
    ConversionPlan m_plan;
    int m_tables = 0;
    // What arrived before the converter was started: it gets it first.
    QByteArray m_waiting;
    QByteArray m_progressLine;
    QString m_lastError;
    qint64 m_mediaUs = 0;
    qint64 m_firstByteMs = -1;
    bool m_judged = false;
    bool m_inputClosed = false;
    double m_cpu = 0;
    QElapsedTimer m_clock;
    State m_state = State::Starting;
    QString m_why;
};

} // namespace zavrek::server::convert
