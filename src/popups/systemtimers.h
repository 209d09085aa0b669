#pragma once

#include <functional>

// Periodic timers that belong to no window: each has an id chosen by the system and
// reports every tick with that id on the user-interface thread.
class SystemTimers
{
public:
    virtual ~SystemTimers() = default;

    // Starts a periodic timer; returns its id, or 0 when none could be started.
    virtual int startTimer(int intervalMs) = 0;
    virtual void killTimer(int id) = 0;

    void setTickHandler(std::function<void(int id)> handler) { m_handler = std::move(handler); }

protected:
    void tick(int id)
    {
        if (m_handler)
            m_handler(id);
    }

private:
    std::function<void(int)> m_handler;
};
