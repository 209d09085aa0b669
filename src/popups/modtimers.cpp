#include "popups/modtimers.h"

#include "popups/apitimer.h"
#include "popups/systemtimers.h"

modTimers::modTimers(SystemTimers& system) : m_system(system)
{
    m_system.setTickHandler([this](int id) { ApiTimerCallback(id); });
}

modTimers::~modTimers()
{
    m_system.setTickHandler({});
}

void modTimers::StartApiTimer(APITimer& timer, int interval)
{
    if (!mcolTimers)
        mcolTimers = std::make_unique<QHash<QString, std::weak_ptr<APITimer>>>();
    const int id = m_system.startTimer(interval);
    if (id == 0) {
        if (mcolTimers->isEmpty())
            mcolTimers.reset();
        return;
    }
    timer.setTimerID(id);
    mcolTimers->insert(keyFor(id), timer.weak_from_this());
}

void modTimers::StopApiTimer(APITimer& timer)
{
    const int id = timer.TimerID();
    if (mcolTimers)
        mcolTimers->remove(keyFor(id));
    // The system timer is killed even if the entry was missing: a timer left running
    // with nobody to receive its ticks would only waste wake-ups.
    m_system.killTimer(id);
    timer.setTimerID(0);
    if (mcolTimers && mcolTimers->isEmpty())
        mcolTimers.reset();
}

void modTimers::ApiTimerCallback(int id)
{
    if (!mcolTimers)
        return;
    const auto it = mcolTimers->constFind(keyFor(id));
    if (it == mcolTimers->constEnd())
        return;
    // Held for the whole call: the refresh may stop and release the timer, whose
    // owner then drops its reference while we are still inside the tick.
    const std::shared_ptr<APITimer> timer = it->lock();
    if (!timer)
        return;
    timer->RaiseRefresh();
    // The registry entry may be gone now; it is not touched again.
}
