/*
 * Implements SystemTimers with QObject timers: a non-positive interval yields id 0, and each timer
 * event forwards its id to the tick handler.
 */
#include "popups/qtsystemtimers.h"

#include <QTimerEvent>

QtSystemTimers::QtSystemTimers(QObject* parent) : QObject(parent) {}

int QtSystemTimers::startTimer(int intervalMs)
{
    if (intervalMs <= 0)
        return 0;
    return QObject::startTimer(intervalMs, Qt::PreciseTimer);
}

void QtSystemTimers::killTimer(int id)
{
    if (id > 0)
        QObject::killTimer(id);
}

void QtSystemTimers::timerEvent(QTimerEvent* event)
{
    tick(event->timerId());
}
