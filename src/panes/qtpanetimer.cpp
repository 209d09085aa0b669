/*
 * Puts a single-shot, precise QTimer behind PaneTimer, passing each QTimer timeout on to the
 * base's timeout().
 */
#include "panes/qtpanetimer.h"

QtPaneTimer::QtPaneTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { timeout(); });
}

void QtPaneTimer::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

PaneTimerFactory QtPaneTimer::factory()
{
    return [] { return std::make_unique<QtPaneTimer>(); };
}
