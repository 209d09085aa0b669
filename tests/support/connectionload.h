#pragma once

// Idle, slow and flooding client connections on loopback for the server's
// connection tests and its benchmark, with plain POSIX sockets so that hundreds
// of them cost the client side no threads and no event loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace connectionload {

// Hundreds of sockets on both ends of loopback pass the usual soft limit of 1024
// descriptors: raise it to the hard limit. Returns the soft limit now in force.
inline rlim_t raiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

// This process's resident set in KiB (the server runs in it).
inline qint64 residentKib()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

inline bool sendAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const auto n =
            ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Whether the peer has closed the connection (end of stream or reset), without
// waiting; whatever it sent first is read and dropped.
inline bool closedByPeer(int fd)
{
    char buffer[4096];
    for (;;) {
        const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }
}

// One GET on a fresh connection, answer read to its end (Content-Length). The
// time in microseconds, -1 when no complete answer came within `timeoutMs`;
// `status` gets the answer's status.
inline qint64 timedGet(quint16 port, const QByteArray& target, const QByteArray& host,
                       int timeoutMs, int* status = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    QByteArray data;
    qint64 result = -1;
    if (sendAll(fd,
                "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n")) {
        for (;;) {
            const auto left = timeoutMs - clock.elapsed();
            if (left <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                break;
            char buffer[16384];
            const auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            data.append(buffer, n);
            const auto end = data.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            const auto at = data.left(end).toLower().indexOf("\r\ncontent-length:");
            const qint64 length = at < 0 ? 0
                                         : data.mid(at + 17, data.indexOf('\r', at + 2) - at - 17)
                                               .trimmed()
                                               .toLongLong();
            if (data.size() - end - 4 >= length) {
                result = clock.nsecsElapsed() / 1000;
                if (status)
                    *status = data.mid(9, 3).toInt();
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

// Connections held open against one server.
class Load
{
public:
    Load(quint16 port, QByteArray host) : m_port(port), m_host(std::move(host)) {}
    ~Load()
    {
        for (int fd : m_idle)
            ::close(fd);
        for (int fd : m_slow)
            ::close(fd);
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    // Keep-alive connections that asked for one page each and then say nothing.
    // Answers are awaited for at most `waitMs` in all. Returns how many opened.
    int openIdle(int count, const QByteArray& target, int waitMs)
    {
        std::vector<int> fresh;
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(m_port);
            if (fd < 0)
                break;
            sendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: " + m_host + "\r\n\r\n");
            fresh.push_back(fd);
        }
        QElapsedTimer clock;
        clock.start();
        std::vector<pollfd> polls;
        for (int fd : fresh)
            polls.push_back({fd, POLLIN, 0});
        while (clock.elapsed() < waitMs) {
            int waiting = 0;
            for (auto& p : polls)
                waiting += p.fd >= 0;
            if (waiting == 0)
                break;
            if (::poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            for (auto& p : polls) {
                if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                    char buffer[65536];
                    ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    p.fd = -1; // answered (one read is enough for a small page)
                }
            }
        }
        m_idle.insert(m_idle.end(), fresh.begin(), fresh.end());
        return int(fresh.size());
    }

    // Connections that send a request line and then one header line at each tick.
    int openSlow(int count)
    {
        int opened = 0;
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(m_port);
            if (fd < 0)
                break;
            sendAll(fd, "GET /hakkinda.asp HTTP/1.1\r\nHost: " + m_host + "\r\n");
            m_slow.push_back(fd);
            ++opened;
        }
        return opened;
    }
    void tickSlow()
    {
        for (int fd : m_slow)
            sendAll(fd, "X-Slow-" + QByteArray::number(++m_ticks) + ": still here\r\n");
    }

    // How many of the idle and slow connections the server still holds open.
    int stillOpenIdle() const { return stillOpen(m_idle); }
    int stillOpenSlow() const { return stillOpen(m_slow); }

    const std::vector<int>& idle() const { return m_idle; }

private:
    static int stillOpen(const std::vector<int>& fds)
    {
        int open = 0;
        for (int fd : fds)
            open += !closedByPeer(fd);
        return open;
    }

    quint16 m_port;
    QByteArray m_host;
    std::vector<int> m_idle;
    std::vector<int> m_slow;
    int m_ticks = 0;
};

// One connection that sends a request head of `totalBytes` header lines (or
// until the server refuses or closes it). Returns the largest growth of this
// process's resident set in KiB seen meanwhile; `refusedStatus` gets the status
// the server answered, 0 for none.
inline qint64 headerFlood(quint16 port, const QByteArray& host, qint64 totalBytes,
                          int* refusedStatus, qint64* sentBytes = nullptr)
{
    const qint64 before = residentKib();
    qint64 peak = before;
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    sendAll(fd, "GET /hakkinda.asp HTTP/1.1\r\nHost: " + host + "\r\n");
    QByteArray chunk;
    for (int i = 0; chunk.size() < 64 * 1024; ++i)
        chunk += "X-Flood-" + QByteArray::number(i) + ": " + QByteArray(100, 'f') + "\r\n";
    qint64 sent = 0;
    QByteArray answer;
    int next = 0;
    while (sent < totalBytes) {
        pollfd p{fd, POLLOUT | POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        if (p.revents & POLLIN) {
            char buffer[4096];
            const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        if (p.revents & (POLLERR | POLLHUP))
            break;
        if (p.revents & POLLOUT) {
            const auto n =
                ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                break;
            if (n > 0)
                sent += n;
        }
        if (sent / (1024 * 1024) >= next) {
            ++next;
            peak = std::max(peak, residentKib());
        }
    }
    // Whatever the server answered.
    for (int i = 0; i < 20; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            break;
        char buffer[4096];
        const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    peak = std::max(peak, residentKib());
    ::close(fd);
    if (refusedStatus)
        *refusedStatus = answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
    if (sentBytes)
        *sentBytes = sent;
    return peak - before;
}

} // namespace connectionload
