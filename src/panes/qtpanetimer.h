#pragma once

#include "base/panetimer.h"

#include <QTimer>

// The real single-shot timer. Precise, because the ticker types its caption in
// steps of a few milliseconds.
class QtPaneTimer final : public PaneTimer
{
public:
    QtPaneTimer();

    void start(int intervalMs) override;
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

    // The factory the main window hands to the pane logic.
    static PaneTimerFactory factory();

private:
    QTimer m_timer;
};
