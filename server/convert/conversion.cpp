#include "convert/conversion.h"

#include "convert/helperlock.h"
#include "relay/streamreader.h"
#include "vocabulary/redact.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace zavrek::server::convert {

namespace {

// Before the stream's tables show, at most this much is held back.
constexpr qsizetype maxWaiting = 8 * 1024 * 1024;
// The converting helper's speed is judged over this much media, and at the
// latest after this many milliseconds.
constexpr double judgeAfterSeconds = 2.0;
constexpr qint64 judgeAfterMs = 8000;

qint64 pidOf(const std::unique_ptr<QProcess>& process)
{
    return process && process->state() == QProcess::Running ? process->processId() : 0;
}

// A process and its descendants: a locked-in helper runs below bubblewrap.
QList<qint64> treeOf(qint64 pid)
{
    QList<qint64> out;
    if (pid <= 0)
        return out;
    out << pid;
    for (qsizetype i = 0; i < out.size() && out.size() < 16; ++i) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(out[i]));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            if (const qint64 c = child.trimmed().toLongLong(); c > 0)
                out << c;
        }
    }
    return out;
}

// Whether a process is there and not yet a zombie.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

// Ends a helper and what runs below it (a locked-in helper runs below bubblewrap,
// whose processes are not this one's to wait for): all gone when it returns.
void stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        const QList<qint64> below = treeOf(process->processId()).mid(1);
        for (const qint64 pid : below)
            ::kill(pid_t(pid), SIGKILL);
        process->kill();
        process->waitForFinished(2000);
        QDeadlineTimer deadline(2000);
        for (const qint64 pid : below) {
            while (running(pid) && !deadline.hasExpired())
                QThread::msleep(5);
        }
    }
    process.reset();
}

qint64 residentOf(qint64 pid)
{
    qint64 total = 0;
    for (const qint64 p : treeOf(pid)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(p));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                total += line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return total;
}

} // namespace

Conversion::Conversion(Channel channel, ConversionLimits limits) : m_limits(std::move(limits))
{
    m_clock.start();
    m_reader = std::make_unique<StreamReader>(std::move(channel));
}

bool Conversion::readerRuns() const
{
    return (m_reader && !m_reader->isFinished()) ||
           (m_remuxer && m_remuxer->state() != QProcess::NotRunning);
}

bool Conversion::readerHasBytes() const
{
    return (m_reader && m_reader->hasBytes()) || (m_remuxer && m_remuxer->bytesAvailable() > 0);
}

QByteArray Conversion::takeInput()
{
    const QByteArray bytes = m_reader ? m_reader->read() : QByteArray();
    // ISO media ("ftyp", "styp", "moov", "moof" boxes) where a transport stream
    // was expected: fMP4 segments of an HLS stream.
    static const QList<QByteArray> boxes = {"ftyp", "styp", "moov", "moof", "sidx"};
    if (!m_remuxer && m_probe.bytesSeen() == 0 && bytes.size() >= 8 &&
        boxes.contains(bytes.mid(4, 4))) {
        m_remuxer = startHelper(m_limits.ffmpeg, remuxArguments());
        m_remuxer->setReadChannel(QProcess::StandardOutput);
    }
    if (!m_remuxer)
        return bytes;
    if (!bytes.isEmpty())
        m_remuxer->write(bytes);
    if (!m_remuxerClosed && m_reader && m_reader->isFinished() && !m_reader->hasBytes()) {
        m_remuxerClosed = true;
        m_remuxer->closeWriteChannel();
    }
    m_remuxer->readAllStandardError(); // nothing it says is needed, and its pipe must not fill
    return m_remuxer->readAllStandardOutput();
}

Conversion::~Conversion()
{
    stop(m_converter);
    stop(m_remuxer);
    m_reader.reset();
}

double Conversion::processorSeconds(qint64 pid)
{
    double total = -1;
    for (const qint64 p : treeOf(pid)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command's name is in parentheses and may hold spaces: fields count
        // from after its closing one. utime and stime are fields 14 and 15.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        const double ticks = double(::sysconf(_SC_CLK_TCK));
        total = std::max(total, 0.0) + (fields[11].toLongLong() + fields[12].toLongLong()) / ticks;
    }
    return total;
}

qint64 Conversion::converterPid() const
{
    return pidOf(m_converter);
}

qint64 Conversion::residentBytes() const
{
    return residentOf(converterPid()) + residentOf(pidOf(m_remuxer));
}

double Conversion::load() const
{
    const double media = mediaSeconds();
    const double cpu = processorSeconds(converterPid());
    return media >= 0.5 && cpu >= 0 ? cpu / media : 0;
}

void Conversion::end(State state, const QString& why)
{
    if (isOver())
        return;
    m_state = state;
    m_why = why;
    stop(m_converter);
    stop(m_remuxer);
    m_reader.reset();
}

void Conversion::startConverter()
{
    m_plan = ConversionPlan::of(m_probe.streams());
    m_tables = m_probe.tableVersions();
    // Changed already within the bytes held back: the helper would be given the
    // old codecs under the new plan.
    if (m_tables > 1) {
        end(State::Changed, QStringLiteral("the stream's codecs changed"));
        return;
    }
    if (m_plan.isEmpty()) {
        end(State::Unusable,
            QStringLiteral("the stream has neither a picture nor a sound to play"));
        return;
    }
    m_converter = startHelper(m_limits.ffmpeg, m_plan.arguments(m_limits));
    m_converter->setReadChannel(QProcess::StandardOutput);
    m_converter->write(m_waiting);
    m_waiting.clear();
    m_state = State::Running;
}

void Conversion::readProgress()
{
    m_progressLine += m_converter->readAllStandardError();
    qsizetype at;
    while ((at = m_progressLine.indexOf('\n')) >= 0) {
        const QByteArray line = m_progressLine.left(at).trimmed();
        m_progressLine.remove(0, at + 1);
        if (line.startsWith("out_time_us=")) {
            bool ok = false;
            const qint64 us = line.mid(12).toLongLong(&ok);
            if (ok && us > m_mediaUs)
                m_mediaUs = us;
        } else if (!line.contains('=') && !line.isEmpty()) {
            // ffmpeg's words may quote what it read: never a secret into a log.
            m_lastError = redactSecrets(QString::fromUtf8(line.left(300)));
        }
    }
    if (m_progressLine.size() > 4096)
        m_progressLine.clear();
}

// Video that may cost more than this machine has is judged over its first
// seconds: processor seconds per second of media, against 0.9 of the cores a
// conversion may use.
void Conversion::checkSpeed()
{
    if (!m_plan.mustKeepUp() || m_judged || !m_converter)
        return;
    const double media = mediaSeconds();
    // Read while the helper runs: the last reading stands once it ended.
    if (const double now = processorSeconds(converterPid()); now >= 0)
        m_cpu = now;
    const double cpu = m_cpu;
    const double budget = 0.9 * m_limits.cores;
    const bool judged = media >= judgeAfterSeconds || m_clock.elapsed() >= judgeAfterMs;
    // Already over the budget for all the media it could have made by now: no
    // need to wait for the rest.
    const bool hopeless = cpu > budget * std::max(judgeAfterSeconds, media) + 0.5;
    if (!judged && !hopeless)
        return;
    if (hopeless || (media > 0 ? cpu / media > budget : cpu > 0.5)) {
        end(State::TooSlow, QStringLiteral("%1 needs %2 processor seconds per second here")
                                .arg(codecName(m_plan.videoStream.codec))
                                .arg(media > 0 ? cpu / media : cpu, 0, 'f', 2));
    }
    // Judged once: a conversion that kept up over its first seconds keeps going.
    m_judged = true;
}

QByteArray Conversion::step(int ms)
{
    if (isOver())
        return {};
    const bool ready = readerHasBytes() || (m_converter && m_converter->bytesAvailable() > 0);
    const bool inputRuns = readerRuns();
    const bool converterRuns = m_converter && m_converter->state() != QProcess::NotRunning;
    if (!ready && (inputRuns || converterRuns)) {
        QEventLoop loop;
        if (inputRuns) {
            QObject::connect(m_reader.get(), &StreamReader::readyRead, &loop, &QEventLoop::quit);
            QObject::connect(m_reader.get(), &StreamReader::finished, &loop, &QEventLoop::quit);
        }
        if (m_remuxer) {
            QObject::connect(m_remuxer.get(), &QProcess::readyReadStandardOutput, &loop,
                             &QEventLoop::quit);
            QObject::connect(m_remuxer.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        }
        if (converterRuns) {
            QObject::connect(m_converter.get(), &QProcess::readyReadStandardOutput, &loop,
                             &QEventLoop::quit);
            QObject::connect(m_converter.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        }
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    const QByteArray input = takeInput();
    if (!input.isEmpty()) {
        m_probe.feed(input);
        if (m_probe.state() == StreamProbe::State::NotTransportStream) {
            end(State::Unusable, QStringLiteral("the provider sends no transport stream"));
            return {};
        }
        if (!m_converter) {
            m_waiting += input;
            if (m_probe.state() == StreamProbe::State::Found)
                startConverter();
            else if (m_waiting.size() > maxWaiting)
                end(State::Unusable, QStringLiteral("no programme table in the stream"));
            if (isOver())
                return {};
        } else {
            // A new table that changes what is played: the helper was started for
            // the old codecs.
            if (m_probe.tableVersions() != m_tables) {
                m_tables = m_probe.tableVersions();
                const auto now = ConversionPlan::of(m_probe.streams());
                if (!(now.videoStream == m_plan.videoStream &&
                      now.audioStream == m_plan.audioStream)) {
                    end(State::Changed, QStringLiteral("the stream's codecs changed"));
                    return {};
                }
            }
            m_converter->write(input);
        }
    }

    QByteArray output;
    if (m_converter) {
        readProgress();
        output = m_converter->readAllStandardOutput();
        if (!output.isEmpty() && m_firstByteMs < 0)
            m_firstByteMs = m_clock.elapsed();
        checkSpeed();
        if (isOver())
            return {};
        if (m_converter->state() == QProcess::NotRunning && m_converter->bytesAvailable() == 0) {
            // After the input ended it finishes what it had; otherwise it died.
            if (m_inputClosed)
                end(State::Dropped, QStringLiteral("the provider's stream ended"));
            else
                end(State::HelperEnded,
                    QStringLiteral("the converting helper ended%1")
                        .arg(m_lastError.isEmpty() ? QString()
                                                   : QStringLiteral(": ") + m_lastError));
            return output;
        }
        if (m_state == State::Starting)
            m_state = State::Running;
    }
    const bool inputEnded = !readerRuns() && !readerHasBytes();
    if (inputEnded && m_converter) {
        if (!m_inputClosed) {
            m_inputClosed = true;
            m_converter->closeWriteChannel();
        }
    } else if (inputEnded) {
        const QString error = m_reader ? m_reader->error() : QString();
        if (m_probe.state() != StreamProbe::State::Found || m_plan.isEmpty())
            end(m_probe.bytesSeen() > 0 ? State::Unusable : State::Dropped,
                QStringLiteral("the stream could not be read%1")
                    .arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        else
            end(State::Dropped, QStringLiteral("the provider's stream ended"));
    }
    return output;
}

} // namespace zavrek::server::convert
