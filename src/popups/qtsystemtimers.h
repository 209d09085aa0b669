#pragma once

#include "popups/systemtimers.h"

#include <QObject>

// System timers on the Qt event loop. Precise timers, so an animation step of a few
// tens of milliseconds is not stretched by timer coalescing.
class QtSystemTimers final : public QObject, public SystemTimers
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtSystemTimers)

public:
    explicit QtSystemTimers(QObject* parent = nullptr);

    int startTimer(int intervalMs) override;
    void killTimer(int id) override;

protected:
    void timerEvent(QTimerEvent* event) override;
};
