/*
 * Runs at most one read at a time, either on a worker thread or on the caller's thread. A busy
 * flag guarded by a mutex is claimed first by start() or runHere() and cleared by finished(),
 * which also wakes waiters. waitIdle() blocks on that condition until the deadline. The worker's
 * std::thread is kept so the next start() or the destructor can join it.
 */
#include "content/backgroundreader.h"

#include <QDeadlineTimer>

#include <chrono>

namespace zavrek::server {

// Joins so that a running worker never calls finished() on a destroyed object.
BackgroundReader::~BackgroundReader()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool BackgroundReader::start(std::function<void()> read)
{
    QMutexLocker lock(&m_mutex);
    if (m_busy)
        return false;
    // Claimed under the lock before anything else, so a concurrent start() or runHere() returns
    // false.
    m_busy = true;
    // The previous read has finished (it was not busy): joining it is immediate.
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this, read = std::move(read)] {
        read();
        finished();
    });
    return true;
}

bool BackgroundReader::runHere(const std::function<void()>& read)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_busy)
            return false;
        m_busy = true;
    }
    // Runs with the lock released, so busy() and waitIdle() callers are not blocked for the read's
    // whole length.
    read();
    finished();
    return true;
}

void BackgroundReader::finished()
{
    QMutexLocker lock(&m_mutex);
    m_busy = false;
    m_idle.notify_all();
}

bool BackgroundReader::busy() const
{
    QMutexLocker lock(&m_mutex);
    return m_busy;
}

bool BackgroundReader::waitIdle(int timeoutMs) const
{
    // A negative timeout never expires: remainingTime() is then -1, and the wait below wakes every
    // millisecond to check again.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    // Looped, so a wake-up without the flag cleared simply waits again.
    while (m_busy) {
        if (deadline.hasExpired())
            return false;
        m_idle.wait_for(m_mutex,
                        std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

} // namespace zavrek::server
