#pragma once

#include <QMutex>

#include <condition_variable>
#include <functional>
#include <thread>

namespace zavrek::server {

// One read at a time, off the request path: a store that notices its file changed
// starts the read here and goes on answering from what it has. Whatever the read
// changes is changed by the read itself, under the store's own lock, before this
// counts as idle again; so once waitIdle() returns, the read's outcome is there.
class BackgroundReader final
{
public:
    BackgroundReader() = default;
    // Waits for a read under way.
    ~BackgroundReader();
    BackgroundReader(const BackgroundReader&) = delete;
    BackgroundReader& operator=(const BackgroundReader&) = delete;

    // Starts `read` on a thread of its own; false (and nothing started) while a
    // read runs.
    bool start(std::function<void()> read);
    // Runs `read` on the calling thread, as one more read (at start, so the first
    // request has the file); false while another runs.
    bool runHere(const std::function<void()>& read);
    bool busy() const;
    // Waits until no read runs; false on time-out.
    bool waitIdle(int timeoutMs) const;

private:
    void finished();

    mutable QMutex m_mutex;
    mutable std::condition_variable_any m_idle;
    bool m_busy = false;
    std::thread m_thread;
};

} // namespace zavrek::server
