#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class TimerRegistry;

// A periodic timer that raises Refresh on every tick. Create it with
// std::make_shared: the registry keeps a weak reference to it.
class PopupTimer final : public std::enable_shared_from_this<PopupTimer>
{
    Q_DISABLE_COPY_MOVE(PopupTimer)

public:
    explicit PopupTimer(TimerRegistry& registry);
    ~PopupTimer();

    int timerId() const { return m_timerId; }
    void setTimerId(int id) { m_timerId = id; }

    void start(int interval);
    void stop();
    void raiseRefresh();

    // Raised on every tick.
    std::function<void()> onTick;

private:
    TimerRegistry& m_registry;
    int m_timerId = 0;
};
