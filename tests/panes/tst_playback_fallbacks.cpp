/*
 * Checks how pane fallbacks react to load failures, using fake browser panes and fake timers whose
 * interval and firing the test controls. watchMainPanes gives each main pane its own fallback page
 * or none, and watch adds one pane together with one timer. The first failure of a page and the
 * first failure of its fallback navigate at once; later failures wait on the pane's timer,
 * doubling from 1 s up to 60 s. A completed load resets that count, a navigation by the program
 * cancels a pending wait, and a destroyed pane leaves nothing pending.
 */
#include "panes/panefallbacks.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"

#include <QtTest>

#include <array>
#include <memory>

namespace {
const QString kBase = QStringLiteral("http://content.zavrek.test");
const QString kFallback = QStringLiteral("http://content.zavrek.test/hata450x350.asp");
} // namespace

class TestPlaybackFallbacks : public QObject
{
    Q_OBJECT

private slots:
    void fallbackTable_data();
    void fallbackTable();
    void repeatedFailuresBackOff();
    void completionResetsTheWait();
    void programNavigationCancelsRetry();
    void paneGoneWhileRetryWaits();
};

void TestPlaybackFallbacks::fallbackTable_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QString>("fallback"); // empty: failures are not handled

    QTest::newRow("banner") << int(PaneId::Banner) << kBase + "/hata728x90.asp";
    QTest::newRow("menu") << int(PaneId::Menu) << kBase + "/hata_menu.asp";
    QTest::newRow("centre") << int(PaneId::Centre) << "about:blank";
    QTest::newRow("announcements") << int(PaneId::News) << "about:blank";
    QTest::newRow("player") << int(PaneId::Player) << kBase + "/hata450x350.asp";
    QTest::newRow("colours") << int(PaneId::Colour) << "about:blank";
    QTest::newRow("ticker") << int(PaneId::Ticker) << "about:blank";
    // The recommendation pane has no fallback, so an error there must cause no navigation at all.
    QTest::newRow("recommendation") << int(PaneId::Recommend) << QString();
}

void TestPlaybackFallbacks::fallbackTable()
{
    QFETCH(int, pane);
    QFETCH(QString, fallback);

    // The lookup lambda indexes this array by PaneId, so there must be one fake per id, in PaneId
    // order.
    std::array<std::unique_ptr<FakeBrowserPane>, PaneCount> panes;
    for (int i = 0; i < PaneCount; ++i)
        panes[i] = std::make_unique<FakeBrowserPane>(paneName(PaneId(i)));
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    ServerBases bases{kBase, QStringLiteral("http://ticker.test"), QStringLiteral("http://v.test")};
    fallbacks.watchMainPanes([&](PaneId id) { return panes[int(id)].get(); }, bases);

    // Only the failing pane may move, once, to its own fallback; every other pane's navigation log
    // must stay empty.
    panes[pane]->emitError(QStringLiteral("http://failed.test/page"));

    for (int i = 0; i < PaneCount; ++i) {
        const QStringList expected =
            (i == pane && !fallback.isEmpty()) ? QStringList{fallback} : QStringList{};
        QCOMPARE(panes[i]->navigations(), expected);
    }
}

void TestPlaybackFallbacks::repeatedFailuresBackOff()
{
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.watch(&pane, kFallback);
    QCOMPARE(timers.created.size(), size_t(1));
    // The same timer serves every wait of this pane, so its interval and start count show the
    // whole history.
    FakePaneTimer& timer = *timers.created.front();

    // The page's failure and the first failure of its fallback go at once.
    pane.emitError(QString());
    pane.emitError(QString());
    QCOMPARE(pane.navigations().size(), 2);
    QVERIFY(!timer.active);

    // Every later failure waits, twice as long each time, at most a minute.
    const int waits[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (int n = 0; n < int(std::size(waits)); ++n) {
        const int wait = waits[n];
        pane.clearLog();
        pane.emitError(QString());
        // Nothing happens at the failure itself; the fallback is loaded only when the timer fires.
        QVERIFY(pane.m_log.isEmpty());
        QVERIFY(fallbacks.retryPending(&pane));
        QCOMPARE(timer.interval, wait);
        // More failures while waiting (inner frames) change nothing.
        pane.emitError(QString());
        // starts is n + 1, not n + 2: the extra failure neither restarted nor lengthened the
        // pending wait.
        QCOMPARE(timer.starts, n + 1);
        QVERIFY(timer.fire());
        QCOMPARE(pane.navigations(), QStringList{kFallback});
    }
}

void TestPlaybackFallbacks::completionResetsTheWait()
{
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.watch(&pane, kFallback);
    FakePaneTimer& timer = *timers.created.front();

    // Five failures: two immediate, then waits of 1000, 2000 and 4000, each fired, leaving 4000 as
    // the last interval.
    for (int i = 0; i < 5; ++i) {
        pane.emitError(QString());
        timer.fire();
    }
    QCOMPARE(timer.interval, 4000);

    // The fallback page loads: a pending wait is dropped and the count starts over.
    pane.emitError(QString());
    pane.emitComplete(kFallback);
    QVERIFY(!fallbacks.retryPending(&pane));
    pane.clearLog();
    pane.emitError(QString());
    pane.emitError(QString());
    QCOMPARE(pane.navigations().size(), 2);
    // After the reset the third failure waits 1000 ms again.
    pane.emitError(QString());
    QCOMPARE(timer.interval, 1000);
}

void TestPlaybackFallbacks::programNavigationCancelsRetry()
{
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.watch(&pane, kFallback);
    FakePaneTimer& timer = *timers.created.front();
    for (int i = 0; i < 3; ++i)
        pane.emitError(QString());
    QVERIFY(fallbacks.retryPending(&pane));

    fallbacks.programNavigates(&pane);
    // Stands in for the program loading the player; after the cancel the timer is inactive, so
    // fire() returns false.
    pane.navigate(QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=x"));
    QVERIFY(!fallbacks.retryPending(&pane));
    QVERIFY(!timer.fire());

    // Also without being told, a retry never replaces a page sent meanwhile.
    for (int i = 0; i < 3; ++i)
        pane.emitError(QString());
    QVERIFY(fallbacks.retryPending(&pane));
    pane.navigate(QStringLiteral("http://content.zavrek.test/hakkinda.asp"));
    pane.clearLog();
    QVERIFY(timer.fire());
    QVERIFY(pane.m_log.isEmpty());
    fallbacks.programNavigates(&pane);

    // The new page's own failure is answered at once; the wait built up before
    // stays until something loads.
    pane.clearLog();
    pane.emitError(QString());
    QCOMPARE(pane.navigations(), QStringList{kFallback});
    pane.emitError(QString());
    pane.emitError(QString());
    // 1000 and 2000 were used before and no completed load reset the doubling, so the next wait is
    // 4000 ms.
    QCOMPARE(timer.interval, 4000);
}

void TestPlaybackFallbacks::paneGoneWhileRetryWaits()
{
    auto pane = std::make_unique<FakeBrowserPane>();
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.watch(pane.get(), kFallback);
    for (int i = 0; i < 3; ++i)
        pane->emitError(QString());
    QVERIFY(fallbacks.retryPending(pane.get()));
    // Only the old address is kept; once the pane is destroyed the fallbacks must no longer report
    // a retry for it.
    BrowserPane* gone = pane.get();
    pane.reset();
    QVERIFY(!fallbacks.retryPending(gone));
}

QTEST_GUILESS_MAIN(TestPlaybackFallbacks)
#include "tst_playback_fallbacks.moc"
