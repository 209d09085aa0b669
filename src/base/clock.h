#pragma once

#include <cstdint>

// Millisecond tick count, 32 bits wide, wrapping like a system tick counter.
// Elapsed times are always taken as `uint32_t(now - then)` so they stay right
// across a wrap.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::uint32_t tickCount() const = 0;
};

// The monotonic clock of the running system.
class SystemClock final : public Clock
{
public:
    std::uint32_t tickCount() const override;
};
