/*
 * Writes access log lines from a queue on a writer thread. The constructor opens the target, or
 * takes standard output for "-", and starts run() only when that worked. add() pushes under the
 * mutex and wakes run(), which takes the whole queue, writes it with the mutex released, and
 * reports failures, recoveries and dropped lines through the log callback. The destructor sets the
 * stop flag, and run() writes what is still queued before it returns. combinedLine() builds each
 * line, escaping the fields taken from the request.
 */
#include "http/accesslog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

namespace zavrek::server {

namespace {

// Beyond this many waiting lines, add() counts a line as dropped instead of growing the queue
// further.
constexpr size_t maxQueuedLines = 100000;

// Quotes, backslashes and control characters are escaped as web servers do, so a
// request cannot forge a line or a field of the log.
std::string escaped(const std::string& s, size_t limit = 2048)
{
    std::string out;
    // Only the first `limit` bytes are kept; a control byte grows to four characters, so a
    // 2048-byte field becomes at most 8192.
    for (const char ch : s.substr(0, limit)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            // A newline (0x0a) becomes the four characters \x0a, so no field can end a line early.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

AccessLog::AccessLog(const QString& target, std::function<void(const QString&)> log)
    : m_target(target), m_log(std::move(log))
{
    if (target == QLatin1String("-")) {
        m_file = stdout;
    } else {
        // Its lines name what was asked for, and that may be a user's stream: a new
        // log is the owner's alone (an operator may open an existing one wider).
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        // fdopen takes over the descriptor only when it succeeds; otherwise it is closed here so
        // it does not leak.
        m_file = fd < 0 ? nullptr : ::fdopen(fd, "a");
        if (fd >= 0 && !m_file)
            ::close(fd);
        m_ownFile = true;
        if (!m_file) {
            m_log(QStringLiteral("access log %1: cannot open (%2); no access log")
                      .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
            // No writer thread starts without a file: add() returns at once and the destructor has
            // nothing to join.
            return;
        }
    }
    m_thread = std::thread([this] { run(); });
}

AccessLog::~AccessLog()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so run() cannot miss it between checking its predicate and waiting.
        m_stop = true;
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    // Standard output is never closed; only a file this log opened is.
    if (m_file && m_ownFile)
        std::fclose(m_file);
}

void AccessLog::add(std::string line)
{
    if (!m_file)
        return;
    std::lock_guard lock(m_mutex);
    if (m_queue.size() >= maxQueuedLines) {
        ++m_dropped;
        return;
    }
    m_queue.push_back(std::move(line));
    m_wake.notify_one();
}

void AccessLog::run()
{
    bool failing = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // With the stop set but lines still queued, the loop goes on and writes them before
        // returning.
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty() && m_stop)
            return;
        std::deque<std::string> lines;
        // One swap takes the whole queue, so add() only ever waits for a push, never for the
        // writes below.
        lines.swap(m_queue);
        const unsigned long long dropped = m_dropped;
        m_dropped = 0;
        lock.unlock();
        bool ok = true;
        for (const auto& line : lines)
            ok = std::fputs(line.c_str(), m_file) >= 0 && ok;
        ok = std::fflush(m_file) == 0 && ok;
        // failing holds the last batch's outcome: a failure is reported only on the first failing
        // batch, recovery only on the first good batch after it.
        if (!ok && !failing)
            m_log(QStringLiteral("access log %1: cannot write (%2); lines are lost until it works")
                      .arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        if (ok && failing)
            m_log(QStringLiteral("access log %1: writing again").arg(m_target));
        // Clears the stream's error flag so the next batch's result is not carried over from this
        // one.
        if (!ok)
            std::clearerr(m_file);
        failing = !ok;
        if (dropped)
            m_log(QStringLiteral("access log %1: %2 lines dropped (writing too slow)")
                      .arg(m_target)
                      .arg(dropped));
        lock.lock();
    }
}

std::string AccessLog::combinedLine(const http::Request& request, int status,
                                    unsigned long long bytes)
{
    const std::string remote = request.remoteAddress.toStdString();
    const std::string referer = request.header("Referer").toStdString();
    const std::string userAgent = request.header("User-Agent").toStdString();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // English month names whatever the locale, as log readers expect them.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_gmtoff is seconds east of UTC; in minutes, 120 prints +0200 and -330 prints -0530.
    const long offset = local.tm_gmtoff / 60;
    char when[64];
    std::snprintf(when, sizeof when, "%02d/%s/%04d:%02d:%02d:%02d %c%02ld%02ld", local.tm_mday,
                  months[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    // An empty field prints "-", as the format expects; method and version are capped at 32 bytes,
    // the remote address at 64.
    auto orDash = [](const std::string& s, size_t limit = 2048) {
        return s.empty() ? std::string("-") : escaped(s, limit);
    };
    // A byte count of 0 prints "-", as for an answer with no body.
    return (remote.empty() ? std::string("-") : escaped(remote, 64)) + " - - [" + when + "] \"" +
           orDash(request.method.toStdString(), 32) + ' ' + escaped(request.target.toStdString()) +
           ' ' + orDash(request.version.toStdString(), 32) + "\" " + std::to_string(status) + ' ' +
           (bytes ? std::to_string(bytes) : std::string("-")) + " \"" + orDash(referer) + "\" \"" +
           orDash(userAgent) + "\"\n";
}

} // namespace zavrek::server
