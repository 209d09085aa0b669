#pragma once

#include <QHash>
#include <QString>

#include <memory>

class APITimer;
class SystemTimers;

// Maps running system timers to their APITimer objects. The registry holds no
// ownership: an entry is a weak reference, so it never keeps a timer alive, and a
// tick for a timer that has gone is dropped.
class modTimers final
{
    Q_DISABLE_COPY_MOVE(modTimers)

public:
    explicit modTimers(SystemTimers& system);
    ~modTimers();

    void StartApiTimer(APITimer& timer, int interval);
    void StopApiTimer(APITimer& timer);
    void ApiTimerCallback(int id);

    // Number of registered timers; the list itself exists only while that is above 0.
    int registeredCount() const { return mcolTimers ? int(mcolTimers->size()) : 0; }
    bool hasList() const { return mcolTimers != nullptr; }

    static QString keyFor(int id) { return QString::number(id) + QLatin1Char('K'); }

private:
    SystemTimers& m_system;
    std::unique_ptr<QHash<QString, std::weak_ptr<APITimer>>> mcolTimers;
};
