/*
 * Tests SleepTimer with a fake timer factory and an injected clock, so no real time passes. step()
 * moves through the settings, and set() arms one reused timer with a wait worked out from the
 * clock and the programme end. Firing the timer emits expired, and text() gives the message for
 * each setting. The programme-end setting is offered only when the end is known and still ahead.
 */
#include "playback/sleeptimer.h"
#include "support/fakepanetimer.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
using Setting = SleepTimer::Setting;
// A fixed clock reading in milliseconds; the programme ends below are built relative to it.
constexpr qint64 kNow = 1'700'000'000'000;
constexpr int kMinute = 60 * 1000;
} // namespace

class TestSleepTimer final : public QObject
{
    Q_OBJECT

private slots:
    // Each press of Z: the next setting and how long the timer waits (-1: not armed).
    void steps_data()
    {
        // A programmeEnd of 0 means unknown. settings is what step() returns on each press, and
        // waits is the expected timer interval in milliseconds.
        QTest::addColumn<qint64>("programmeEnd");
        QTest::addColumn<QList<int>>("settings");
        QTest::addColumn<QList<int>>("waits");
        const QList<int> minutes{15 * kMinute, 30 * kMinute, 60 * kMinute, 90 * kMinute};
        // With the end 42 minutes after kNow, the fifth press waits 42 minutes, Off stops the
        // timer, and the seventh press wraps round to 15 minutes.
        QTest::newRow("programme end known")
            << kNow + 42 * kMinute
            << QList<int>{int(Setting::Minutes15),    int(Setting::Minutes30),
                          int(Setting::Minutes60),    int(Setting::Minutes90),
                          int(Setting::ProgrammeEnd), int(Setting::Off),
                          int(Setting::Minutes15)}
            << (minutes + QList<int>{42 * kMinute, -1, 15 * kMinute});
        // An unknown or already-past end drops the programme-end setting, so Off follows 90
        // minutes.
        QTest::newRow("programme end unknown")
            << qint64(0)
            << QList<int>{int(Setting::Minutes15), int(Setting::Minutes30), int(Setting::Minutes60),
                          int(Setting::Minutes90), int(Setting::Off)}
            << (minutes + QList<int>{-1});
        QTest::newRow("programme already over")
            << kNow - 1
            << QList<int>{int(Setting::Minutes15), int(Setting::Minutes30), int(Setting::Minutes60),
                          int(Setting::Minutes90), int(Setting::Off)}
            << (minutes + QList<int>{-1});
    }
    void steps()
    {
        QFETCH(qint64, programmeEnd);
        QFETCH(QList<int>, settings);
        QFETCH(QList<int>, waits);
        FakePaneTimers timers;
        SleepTimer sleep(timers.factory(), [] { return kNow; });
        sleep.setProgrammeEnd(programmeEnd);
        // The timer is made at construction and reused for every setting, so index 0 is the only
        // one checked.
        FakePaneTimer* timer = timers.created.at(0);
        for (int i = 0; i < settings.size(); ++i) {
            QCOMPARE(int(sleep.step()), settings.at(i));
            QCOMPARE(timer->isActive(), waits.at(i) >= 0);
            if (waits.at(i) >= 0)
                QCOMPARE(timer->interval, waits.at(i));
        }
    }

    // Time up: playback is told to stop once, and the timer is off again.
    void expires()
    {
        FakePaneTimers timers;
        qint64 now = kNow;
        // The clock reads now by reference, so moving now later changes what SleepTimer sees.
        SleepTimer sleep(timers.factory(), [&now] { return now; });
        QSignalSpy expired(&sleep, &SleepTimer::expired);
        sleep.setProgrammeEnd(kNow + 10 * kMinute);
        sleep.set(Setting::ProgrammeEnd);
        // The interval is programme end minus now, here 10 minutes.
        QCOMPARE(timers.created.at(0)->interval, 10 * kMinute);
        // fire() succeeds because the timer was armed. Afterwards the setting is back to Off and
        // the timer is stopped.
        QVERIFY(timers.created.at(0)->fire());
        QCOMPARE(expired.count(), 1);
        QCOMPARE(sleep.setting(), Setting::Off);
        QVERIFY(!timers.created.at(0)->isActive());

        // Off before the time is up: nothing stops.
        sleep.set(Setting::Minutes30);
        sleep.set(Setting::Off);
        // With the timer stopped, fire() returns false and expired is not emitted again.
        QVERIFY(!timers.created.at(0)->fire());
        QCOMPARE(expired.count(), 1);

        // The programme ended while the user was not looking: no timer that
        // fires at once.
        now = kNow + 11 * kMinute;
        // now is 11 minutes after kNow, past the 10-minute end, so set() leaves the setting Off.
        sleep.set(Setting::ProgrammeEnd);
        QCOMPARE(sleep.setting(), Setting::Off);
        QVERIFY(!timers.created.at(0)->isActive());
    }

    void texts_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("text");
        QTest::newRow("off") << int(Setting::Off) << "Uyku zamanlayıcısı kapalı";
        QTest::newRow("90") << int(Setting::Minutes90) << "Uyku zamanlayıcısı: 90 dakika";
        QTest::newRow("end") << int(Setting::ProgrammeEnd)
                             << "Uyku zamanlayıcısı: bu program bitince";
    }
    void texts()
    {
        QFETCH(int, setting);
        QFETCH(QString, text);
        // text() is called on the type itself, with no timer or clock.
        QCOMPARE(SleepTimer::text(Setting(setting)), text);
    }
};

QTEST_GUILESS_MAIN(TestSleepTimer)
#include "tst_sleep_timer.moc"
