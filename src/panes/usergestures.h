#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// The user's latest gesture in one pane (a click, or Enter or Space), as the
// program's own input events showed it, given out once: a page may act on the
// desktop for the user only right after the user asked, and once per asking.
class UserGestures
{
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    // A page answers a click within moments; an older gesture was for something else.
    static constexpr qint64 FreshMs = 3000;

    explicit UserGestures(Clock clock = {});

    void record();
    // True once for the latest gesture while it is fresh.
    bool take();
    // A new document: what the user did before was not for it.
    void forget() { m_at.reset(); }

private:
    Clock m_clock;
    std::optional<qint64> m_at;
};
