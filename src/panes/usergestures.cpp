/*
 * Stamps each gesture with the given clock, or with a steady millisecond clock when none is given;
 * take() clears the stamp whether or not it is still fresh.
 */
#include "panes/usergestures.h"

#include <chrono>
#include <utility>

UserGestures::UserGestures(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
}

void UserGestures::record()
{
    m_at = m_clock();
}

bool UserGestures::take()
{
    const std::optional<qint64> at = std::exchange(m_at, std::nullopt);
    if (!at)
        return false;
    const qint64 age = m_clock() - *at;
    // A negative age means the clock went back; an age of exactly 3000 ms still counts.
    return age >= 0 && age <= FreshMs;
}
