#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class modTimers;

// A periodic timer that raises Refresh on every tick. Create it with
// std::make_shared: the registry keeps a weak reference to it.
class APITimer final : public std::enable_shared_from_this<APITimer>
{
    Q_DISABLE_COPY_MOVE(APITimer)

public:
    explicit APITimer(modTimers& registry);
    ~APITimer();

    int TimerID() const { return m_timerId; }
    void setTimerID(int id) { m_timerId = id; }

    void StartTimer(int interval);
    void StopTimer();
    void RaiseRefresh();

    // Raised on every tick.
    std::function<void()> Refresh;

private:
    modTimers& m_registry;
    int m_timerId = 0;
};
