/*
 * Cycles the sleep timer through its settings and arms one pane timer for the chosen wait; when it
 * fires, the setting returns to Off before expired is emitted.
 */
#include "playback/sleeptimer.h"

namespace {
int minutesOf(SleepTimer::Setting setting)
{
    switch (setting) {
    case SleepTimer::Setting::Minutes15:
        return 15;
    case SleepTimer::Setting::Minutes30:
        return 30;
    case SleepTimer::Setting::Minutes60:
        return 60;
    case SleepTimer::Setting::Minutes90:
        return 90;
    default:
        // Off and ProgrammeEnd have no fixed minutes.
        return 0;
    }
}
} // namespace

SleepTimer::SleepTimer(const PaneTimerFactory& timers, std::function<qint64()> nowMs,
                       QObject* parent)
    : QObject(parent), m_timer(timers()), m_now(std::move(nowMs))
{
    m_timer->setTimeoutHandler([this] {
        // Set before the signal so that handlers of expired read Off.
        m_setting = Setting::Off;
        emit expired();
    });
}

SleepTimer::~SleepTimer() = default;

SleepTimer::Setting SleepTimer::step()
{
    Setting next = Setting::Off;
    switch (m_setting) {
    case Setting::Off:
        next = Setting::Minutes15;
        break;
    case Setting::Minutes15:
        next = Setting::Minutes30;
        break;
    case Setting::Minutes30:
        next = Setting::Minutes60;
        break;
    case Setting::Minutes60:
        next = Setting::Minutes90;
        break;
    case Setting::Minutes90:
        // An unknown end (0) is never after the clock, so the step goes from 90 minutes straight
        // to Off.
        next = m_programmeEnd > m_now() ? Setting::ProgrammeEnd : Setting::Off;
        break;
    case Setting::ProgrammeEnd:
        next = Setting::Off;
        break;
    }
    set(next);
    return m_setting;
}

void SleepTimer::set(Setting setting)
{
    // Thirty minutes gives 30 * 60 * 1000 = 1,800,000 ms.
    qint64 wait = qint64(minutesOf(setting)) * 60 * 1000;
    if (setting == Setting::ProgrammeEnd) {
        wait = m_programmeEnd - m_now();
        // An end already reached turns the setting Off rather than firing at once.
        if (wait <= 0)
            setting = Setting::Off;
    }
    m_setting = setting;
    if (setting == Setting::Off)
        m_timer->stop();
    else
        m_timer->start(int(qMin<qint64>(wait, 24LL * 60 * 60 * 1000)));
}

QString SleepTimer::text(Setting setting)
{
    if (setting == Setting::Off)
        return QStringLiteral("Uyku zamanlayıcısı kapalı");
    if (setting == Setting::ProgrammeEnd)
        return QStringLiteral("Uyku zamanlayıcısı: bu program bitince");
    return QStringLiteral("Uyku zamanlayıcısı: %1 dakika").arg(minutesOf(setting));
}

QString SleepTimer::expiredText()
{
    return QStringLiteral("Uyku zamanlayıcısı doldu: yayın durduruldu.");
}
