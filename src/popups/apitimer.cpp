/*
 * Start and stop go through the modTimers registry, a nonzero id marks a started timer so a second
 * start is ignored, and RaiseRefresh calls Refresh when one is set.
 */
#include "popups/apitimer.h"

#include "popups/modtimers.h"

APITimer::APITimer(modTimers& registry) : m_registry(registry) {}

APITimer::~APITimer()
{
    StopTimer();
}

void APITimer::StartTimer(int interval)
{
    if (m_timerId != 0)
        return;
    m_registry.StartApiTimer(*this, interval);
}

void APITimer::StopTimer()
{
    if (m_timerId > 0)
        m_registry.StopApiTimer(*this);
}

void APITimer::RaiseRefresh()
{
    if (Refresh)
        Refresh();
}
