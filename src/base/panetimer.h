#pragma once

#include <functional>
#include <memory>

// A single-shot timer owned by one piece of pane logic. The logic arms it and is
// called back once on the user-interface thread; tests drive a fake instead of
// waiting.
class PaneTimer
{
public:
    virtual ~PaneTimer() = default;

    // (Re)arms the timer; a pending shot is replaced.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setTimeoutHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    void timeout()
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

// Makes the timers a piece of pane logic needs.
using PaneTimerFactory = std::function<std::unique_ptr<PaneTimer>()>;
