#pragma once

#include "base/panetimer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Stops playback after a while, for those who fall asleep in front of the
// screen: off, 15, 30, 60, 90 minutes, or when the programme on air ends (when
// the guide says when that is).
class SleepTimer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepTimer)

public:
    enum class Setting
    {
        Off,
        Minutes15,
        Minutes30,
        Minutes60,
        Minutes90,
        ProgrammeEnd
    };

    // `nowMs`: the wall clock in milliseconds since the epoch (the guide's times
    // are wall-clock times).
    SleepTimer(const PaneTimerFactory& timers, std::function<qint64()> nowMs,
               QObject* parent = nullptr);
    ~SleepTimer() override;

    Setting setting() const { return m_setting; }
    // The next setting after the current one, wrapping to Off; the programme's
    // end is passed over while it is unknown or already past.
    Setting step();
    void set(Setting setting);
    // When the programme on air ends (0: unknown).
    void setProgrammeEnd(qint64 endMs) { m_programmeEnd = endMs; }

    // What the window says about a setting.
    static QString text(Setting setting);
    static QString expiredText();

signals:
    // The time is up: playback is to stop.
    void expired();

private:
    std::unique_ptr<PaneTimer> m_timer;
    std::function<qint64()> m_now;
    Setting m_setting = Setting::Off;
    qint64 m_programmeEnd = 0;
};
