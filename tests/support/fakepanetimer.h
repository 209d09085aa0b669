#pragma once

#include "base/panetimer.h"

#include <memory>
#include <vector>

// A timer that fires only when the test says so.
class FakePaneTimer final : public PaneTimer
{
public:
    void start(int intervalMs) override
    {
        interval = intervalMs;
        active = true;
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    // Fires a pending shot; returns false when none was pending.
    bool fire()
    {
        if (!active)
            return false;
        active = false;
        timeout();
        return true;
    }

    int interval = -1;
    int starts = 0;
    bool active = false;
};

// Hands out fake timers and keeps a view of each, in creation order.
class FakePaneTimers
{
public:
    PaneTimerFactory factory()
    {
        return [this] {
            auto timer = std::make_unique<FakePaneTimer>();
            created.push_back(timer.get());
            return timer;
        };
    }
    std::vector<FakePaneTimer*> created;
};
