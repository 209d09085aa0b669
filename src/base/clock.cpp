#include "base/clock.h"

#include <QDeadlineTimer>

std::uint32_t SystemClock::tickCount() const
{
    // Truncation to 32 bits is the intended wrap.
    return static_cast<std::uint32_t>(QDeadlineTimer::current().deadline());
}
