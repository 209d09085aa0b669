#pragma once

#include <QHash>
#include <QString>

#include <memory>

class PopupTimer;
class SystemTimers;

// Maps running system timers to their PopupTimer objects. The registry holds no
// ownership: an entry is a weak reference, so it never keeps a timer alive, and a
// tick for a timer that has gone is dropped.
class TimerRegistry final
{
    Q_DISABLE_COPY_MOVE(TimerRegistry)

public:
    explicit TimerRegistry(SystemTimers& system);
    ~TimerRegistry();

    void start(PopupTimer& timer, int interval);
    void stop(PopupTimer& timer);
    void onSystemTick(int id);

    // Number of registered timers; the list itself exists only while that is above 0.
    int registeredCount() const { return m_timers ? int(m_timers->size()) : 0; }
    bool hasList() const { return m_timers != nullptr; }

    static QString keyFor(int id) { return QString::number(id) + QLatin1Char('K'); }

private:
    SystemTimers& m_system;
    std::unique_ptr<QHash<QString, std::weak_ptr<PopupTimer>>> m_timers;
};
