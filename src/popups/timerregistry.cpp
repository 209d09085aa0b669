#include "popups/timerregistry.h"

#include "popups/popuptimer.h"
#include "popups/systemtimers.h"

TimerRegistry::TimerRegistry(SystemTimers& system) : m_system(system)
{
    m_system.setTickHandler([this](int id) { onSystemTick(id); });
}

TimerRegistry::~TimerRegistry()
{
    m_system.setTickHandler({});
}

void TimerRegistry::start(PopupTimer& timer, int interval)
{
    if (!m_timers)
        m_timers = std::make_unique<QHash<QString, std::weak_ptr<PopupTimer>>>();
    const int id = m_system.startTimer(interval);
    if (id == 0) {
        if (m_timers->isEmpty())
            m_timers.reset();
        return;
    }
    timer.setTimerId(id);
    m_timers->insert(keyFor(id), timer.weak_from_this());
}

void TimerRegistry::stop(PopupTimer& timer)
{
    const int id = timer.timerId();
    if (m_timers)
        m_timers->remove(keyFor(id));
    // The system timer is killed even if the entry was missing: a timer left running
    // with nobody to receive its ticks would only waste wake-ups.
    m_system.killTimer(id);
    timer.setTimerId(0);
    if (m_timers && m_timers->isEmpty())
        m_timers.reset();
}

void TimerRegistry::onSystemTick(int id)
{
    if (!m_timers)
        return;
    const auto it = m_timers->constFind(keyFor(id));
    if (it == m_timers->constEnd())
        return;
    // Held for the whole call: the refresh may stop and release the timer, whose
    // owner then drops its reference while we are still inside the tick.
    const std::shared_ptr<PopupTimer> timer = it->lock();
    if (!timer)
        return;
    timer->raiseRefresh();
    // The registry entry may be gone now; it is not touched again.
}
