/*
 * Wraps one registry-backed system timer: start registers it only while it holds no id, stop
 * unregisters it, and each tick calls onTick.
 */
#include "popups/popuptimer.h"

#include "popups/timerregistry.h"

PopupTimer::PopupTimer(TimerRegistry& registry) : m_registry(registry) {}

PopupTimer::~PopupTimer()
{
    stop();
}

void PopupTimer::start(int interval)
{
    if (m_timerId != 0)
        return;
    m_registry.start(*this, interval);
}

void PopupTimer::stop()
{
    if (m_timerId > 0)
        m_registry.stop(*this);
}

void PopupTimer::raiseRefresh()
{
    if (onTick)
        onTick();
}
