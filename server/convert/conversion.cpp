#include "convert/conversion.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace zavrek::server::convert {

namespace {

// Before the stream's tables show, at most this much is held back.
constexpr qsizetype maxWaiting = 8 * 1024 * 1024;
// The converting helper's speed is judged over this much media, and at the
// latest after this many milliseconds.
constexpr double judgeAfterSeconds = 2.0;
constexpr qint64 judgeAfterMs = 8000;

std::unique_ptr<QProcess> helper(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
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

void stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
    process.reset();
}

qint64 pidOf(const std::unique_ptr<QProcess>& process)
{
    return process && process->state() == QProcess::Running ? process->processId() : 0;
}

qint64 residentOf(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

Conversion::Conversion(QString source, QString userAgent, QString referrer, ConversionLimits limits,
                       std::function<bool(const QUrl&)> mayFollow)
    : m_source(std::move(source)), m_userAgent(std::move(userAgent)),
      m_referrer(std::move(referrer)), m_limits(std::move(limits))
{
    m_clock.start();
    if (QUrl(m_source).path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive)) {
        startReader();
        return;
    }
    m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(m_source)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         mayFollow ? QNetworkRequest::UserVerifiedRedirectPolicy
                                   : QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    if (!m_referrer.isEmpty())
        request.setRawHeader("Referer", m_referrer.toUtf8());
    m_reply = m_network->get(request);
    if (mayFollow) {
        QNetworkReply* reply = m_reply;
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [reply, mayFollow](const QUrl& to) {
                             if (mayFollow(to))
                                 emit reply->redirectAllowed();
                             else
                                 reply->abort();
                         });
    }
}

void Conversion::startReader()
{
    m_reader = helper(m_limits.ffmpeg, sourceArguments(m_source, m_userAgent, m_referrer));
    m_reader->setReadChannel(QProcess::StandardOutput);
}

bool Conversion::readerRuns() const
{
    if (m_reader)
        return m_reader->state() != QProcess::NotRunning;
    return m_reply && !m_reply->isFinished();
}

bool Conversion::readerHasBytes() const
{
    if (m_reader)
        return m_reader->bytesAvailable() > 0;
    return m_reply && m_reply->bytesAvailable() > 0;
}

QByteArray Conversion::readInput()
{
    if (m_reader)
        return m_reader->readAllStandardOutput();
    if (!m_reply)
        return {};
    // An address without a telling name that answers with a playlist: HLS after
    // all, which the helper reads.
    if (m_probe.bytesSeen() == 0 && m_reply->header(QNetworkRequest::ContentTypeHeader)
                                        .toString()
                                        .contains(QLatin1String("mpegurl"), Qt::CaseInsensitive)) {
        m_reply->abort();
        m_reply = nullptr;
        m_network.reset();
        startReader();
        return {};
    }
    return m_reply->readAll();
}

QString Conversion::readerError()
{
    if (m_reader) {
        if (m_reader->error() == QProcess::FailedToStart)
            return QStringLiteral("%1 cannot be started").arg(m_limits.ffmpeg);
        return QString::fromUtf8(m_reader->readAllStandardError().trimmed().left(300));
    }
    if (!m_reply)
        return {};
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("HTTP %1").arg(status);
    return m_reply->error() == QNetworkReply::NoError ? QString() : m_reply->errorString();
}

Conversion::~Conversion()
{
    stop(m_converter);
    stop(m_reader);
    if (m_reply)
        m_reply->abort();
}

double Conversion::processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command's name is in parentheses and may hold spaces: fields count from
    // after its closing one. utime and stime are fields 14 and 15.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11].toLongLong() + fields[12].toLongLong()) / ticks;
}

qint64 Conversion::sourcePid() const
{
    return pidOf(m_reader);
}

qint64 Conversion::converterPid() const
{
    return pidOf(m_converter);
}

qint64 Conversion::residentBytes() const
{
    return residentOf(sourcePid()) + residentOf(converterPid());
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
    stop(m_reader);
    if (m_reply) {
        m_reply->abort();
        m_reply = nullptr;
    }
    m_network.reset();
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
    m_converter = helper(m_limits.ffmpeg, m_plan.arguments(m_limits));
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
            m_lastError = QString::fromUtf8(line.left(300));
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
        if (inputRuns && m_reader) {
            QObject::connect(m_reader.get(), &QProcess::readyReadStandardOutput, &loop,
                             &QEventLoop::quit);
            QObject::connect(m_reader.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        } else if (inputRuns && m_reply) {
            QObject::connect(m_reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
            QObject::connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        }
        if (converterRuns) {
            QObject::connect(m_converter.get(), &QProcess::readyReadStandardOutput, &loop,
                             &QEventLoop::quit);
            QObject::connect(m_converter.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        }
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    const QByteArray input = readInput();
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
        const bool failedToStart = m_reader && m_reader->error() == QProcess::FailedToStart;
        const QString error = readerError();
        // ffmpeg's word for bytes that are no stream of any kind it knows.
        const bool garbage = error.contains(QLatin1String("Invalid data found"));
        if (m_probe.state() != StreamProbe::State::Found || m_plan.isEmpty())
            end(m_probe.bytesSeen() > 0 || garbage || failedToStart ? State::Unusable
                                                                    : State::Dropped,
                failedToStart
                    ? error
                    : QStringLiteral("the stream could not be read%1")
                          .arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        else
            end(State::Dropped, QStringLiteral("the provider's stream ended"));
    }
    return output;
}

} // namespace zavrek::server::convert
