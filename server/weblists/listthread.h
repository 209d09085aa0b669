#pragma once

#include <QObject>
#include <QThread>

#include <functional>

namespace zavrek::server {

// The thread the lists live on: their network access, their timer and every
// change to them run here, one at a time, so nothing of theirs needs a lock but
// what other threads read.
class ListThread final
{
public:
    ListThread();
    // Stops the thread; whatever `stop` was given ran on it first.
    ~ListThread();
    ListThread(const ListThread&) = delete;
    ListThread& operator=(const ListThread&) = delete;

    // The parent of everything made on the thread.
    QObject* context() { return &m_context; }
    // Runs `what` on the thread (at once when called there); with `wait`, returns
    // once it ran.
    void run(std::function<void()> what, bool wait = false);
    // What must go while the thread still runs (objects that belong to it).
    void setStop(std::function<void()> stop) { m_stop = std::move(stop); }

private:
    QThread m_thread;
    QObject m_context;
    std::function<void()> m_stop;
};

} // namespace zavrek::server
