#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Lets events run until `done` holds or the time is up; the last answer of `done`.
// `done` is asked once per turn and never again after a yes: a condition about a
// page can change its answer between two calls (a navigation commits, and a
// script that ran in the old document runs in the new one).
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
}
