/*
 * These tests cover PaneFallbacks, which watches browser panes and answers failed loads with
 * fallback pages and timed retries. watch gives each pane one timer from the FakePaneTimers
 * factory, and the tests fire it by hand and read its interval and start count. A server error
 * sends the fallback at once for the first two failures, then waits 1000 ms, doubling up to 60000
 * ms. A completed load of the fallback or of the original page starts the count over. When a page
 * cannot be reached and its fallback fails too, the pane shows the offline page and the lost page
 * is retried. Announcing a program navigation through programNavigates drops a pending retry.
 */
#include "panes/panefallbacks.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"

#include <QtTest>

#include <array>
#include <memory>

namespace {
// The first server base, from which the banner, menu and player fallbacks are built.
const QString kBase = QStringLiteral("http://content.zavrek.test");
// The player pane's fallback, used as the fallback in the single-pane tests.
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
    void unreachablePageComesBackByItself();
    void blankFallbackPaneComesBackByItself();
    void aRefusedPageIsNotBroughtBack();
    void anotherUnreachablePageWhileWaiting();
    void programNavigationEndsTheWaitForTheServer();
    void offlineAddress_data();
    void offlineAddress();
};

// Banner, menu and player fall back to pages on the first server base, the other main panes to a
// blank page, and the recommendation pane to nothing.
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
    QTest::newRow("recommendation") << int(PaneId::Recommend) << QString();
}

void TestPlaybackFallbacks::fallbackTable()
{
    QFETCH(int, pane);
    QFETCH(QString, fallback);

    // One fake pane per PaneId, named by paneName, so watchMainPanes can look each one up by its
    // id.
    std::array<std::unique_ptr<FakeBrowserPane>, PaneCount> panes;
    for (int i = 0; i < PaneCount; ++i)
        panes[i] = std::make_unique<FakeBrowserPane>(paneName(PaneId(i)));
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    // Of the three bases, only the first appears in any expected fallback.
    ServerBases bases{kBase, QStringLiteral("http://ticker.test"), QStringLiteral("http://v.test")};
    fallbacks.watchMainPanes([&](PaneId id) { return panes[int(id)].get(); }, bases);

    // Only the failing pane may navigate; every other pane must stay untouched.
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
    // watch creates exactly one timer for the pane.
    QCOMPARE(timers.created.size(), size_t(1));
    FakePaneTimer& timer = *timers.created.front();

    // The page's failure and the first failure of its fallback go at once.
    pane.emitServerError(QString());
    // The second failure is taken as the fallback's own failure, and it also goes at once.
    pane.emitServerError(QString());
    QCOMPARE(pane.navigations().size(), 2);
    QVERIFY(!timer.active);

    // Every later failure waits, twice as long each time, at most a minute.
    const int waits[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (int n = 0; n < int(std::size(waits)); ++n) {
        const int wait = waits[n];
        pane.clearLog();
        pane.emitServerError(QString());
        // The failure navigates nowhere; it only starts the timer.
        QVERIFY(pane.m_log.isEmpty());
        QVERIFY(fallbacks.retryPending(&pane));
        QCOMPARE(timer.interval, wait);
        // More failures while waiting (inner frames) change nothing.
        pane.emitServerError(QString());
        // Extra failures during a wait do not restart the timer, so starts grows by one per real
        // wait.
        QCOMPARE(timer.starts, n + 1);
        // fire returns true because the timer was running, and only then is the fallback loaded.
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

    // Two failures go at once (firing the idle timer does nothing), then three waits of 1000, 2000
    // and 4000, so 4000 is the last interval.
    for (int i = 0; i < 5; ++i) {
        pane.emitServerError(QString());
        timer.fire();
    }
    QCOMPARE(timer.interval, 4000);

    // The fallback page loads: a pending wait is dropped and the count starts over.
    pane.emitServerError(QString());
    // The completion drops the wait that the sixth failure had started.
    pane.emitComplete(kFallback);
    QVERIFY(!fallbacks.retryPending(&pane));
    pane.clearLog();
    pane.emitServerError(QString());
    pane.emitServerError(QString());
    QCOMPARE(pane.navigations().size(), 2);
    pane.emitServerError(QString());
    // After the reset, two failures again go at once and the third waits the first step of 1000.
    QCOMPARE(timer.interval, 1000);
}

void TestPlaybackFallbacks::programNavigationCancelsRetry()
{
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.watch(&pane, kFallback);
    FakePaneTimer& timer = *timers.created.front();
    // Two failures go at once and the third starts a wait.
    for (int i = 0; i < 3; ++i)
        pane.emitServerError(QString());
    QVERIFY(fallbacks.retryPending(&pane));

    fallbacks.programNavigates(&pane);
    pane.navigate(QStringLiteral("http://content.zavrek.test/wmp_player2.asp?url=x"));
    QVERIFY(!fallbacks.retryPending(&pane));
    // fire returns false because the announcement stopped the timer.
    QVERIFY(!timer.fire());

    // Also without being told, a retry never replaces a page sent meanwhile.
    for (int i = 0; i < 3; ++i)
        pane.emitServerError(QString());
    QVERIFY(fallbacks.retryPending(&pane));
    pane.navigate(QStringLiteral("http://content.zavrek.test/hakkinda.asp"));
    pane.clearLog();
    // The timer still runs out, but the retry sees that the pane was sent elsewhere and navigates
    // nowhere.
    QVERIFY(timer.fire());
    QVERIFY(pane.m_log.isEmpty());
    fallbacks.programNavigates(&pane);

    // The new page's own failure is answered at once; the wait built up before
    // stays until something loads.
    pane.clearLog();
    pane.emitServerError(QString());
    QCOMPARE(pane.navigations(), QStringList{kFallback});
    pane.emitServerError(QString());
    pane.emitServerError(QString());
    // The delay kept doubling from the earlier failures instead of starting over, so it reaches
    // 4000.
    QCOMPARE(timer.interval, 4000);
}

void TestPlaybackFallbacks::paneGoneWhileRetryWaits()
{
    auto pane = std::make_unique<FakeBrowserPane>();
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.watch(pane.get(), kFallback);
    for (int i = 0; i < 3; ++i)
        pane->emitServerError(QString());
    QVERIFY(fallbacks.retryPending(pane.get()));
    // Only the address is kept, never dereferenced, so the fallbacks can be asked about the
    // destroyed pane.
    BrowserPane* gone = pane.get();
    pane.reset();
    // No retry stays pending for a pane once it is destroyed.
    QVERIFY(!fallbacks.retryPending(gone));
}

namespace {
const QString kMenu = QStringLiteral("http://content.zavrek.test/zavrek_tr_v3/menu4.asp");
// The same address that offlineAddress builds for Turkish with these colours (see
// offlineAddress_data).
const QString kOffline = QStringLiteral("qrc:/panes/offline.html?lang=tr&light=C6D3F7&dark=105DDE");
} // namespace

void TestPlaybackFallbacks::unreachablePageComesBackByItself()
{
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    // The offline address comes from a function, so it is read each time it is needed.
    fallbacks.setOfflineAddress([] { return kOffline; });
    fallbacks.watch(&pane, kFallback);
    FakePaneTimer& timer = *timers.created.front();

    // The server is down: the page fails, then its fallback on the same server.
    pane.emitError(kMenu);
    QCOMPARE(pane.navigations(), QStringList{kFallback});
    // The fallback failing as well is what brings the offline page in.
    pane.emitError(kFallback);
    // The program's own page says so, instead of the engine's error page.
    QCOMPARE(pane.navigations(), (QStringList{kFallback, kOffline}));
    pane.emitComplete(kOffline);
    // The page that could not be reached is remembered as the one to bring back.
    QCOMPARE(fallbacks.unreachablePage(&pane), kMenu);

    // Meanwhile the page itself is tried again, waiting longer each time.
    const int waits[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    // Each retry loads the lost page itself. Its failure goes straight to the offline page without
    // the fallback again, and the wait doubles up to the 60000 cap.
    for (int wait : waits) {
        QVERIFY(fallbacks.retryPending(&pane));
        QCOMPARE(timer.interval, wait);
        pane.clearLog();
        QVERIFY(timer.fire());
        QCOMPARE(pane.navigations(), QStringList{kMenu});
        pane.emitError(kMenu);
        QCOMPARE(pane.navigations(), (QStringList{kMenu, kOffline}));
        pane.emitComplete(kOffline);
    }

    // The server answers again: the page loads and the waiting ends.
    QVERIFY(timer.fire());
    pane.emitComplete(kMenu);
    QVERIFY(!fallbacks.retryPending(&pane));
    QVERIFY(fallbacks.unreachablePage(&pane).isEmpty());
    // A later outage starts again from the first wait.
    pane.emitError(kMenu);
    pane.emitError(kFallback);
    // The new outage's first retry waits 1000 again.
    QCOMPARE(timer.interval, 1000);
}

void TestPlaybackFallbacks::blankFallbackPaneComesBackByItself()
{
    const QString ticker = QStringLiteral("http://ticker.test/zavrek/altyazi_oku.asp?a=7");
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.setOfflineAddress([] { return kOffline; });
    fallbacks.watch(&pane, QStringLiteral("about:blank"));
    FakePaneTimer& timer = *timers.created.front();

    // This pane's fallback is blank, so the offline page is never used and the lost page is still
    // retried.
    pane.emitError(ticker);
    // Blank, as this pane's fallback is; no offline page in a strip of 20 pixels.
    QCOMPARE(pane.navigations(), QStringList{"about:blank"});
    pane.emitComplete(QStringLiteral("about:blank"));
    QVERIFY(fallbacks.retryPending(&pane));
    QCOMPARE(timer.interval, 1000);

    pane.clearLog();
    QVERIFY(timer.fire());
    QCOMPARE(pane.navigations(), QStringList{ticker});
    pane.emitError(ticker);
    QCOMPARE(pane.navigations(), (QStringList{ticker, "about:blank"}));
    // A failed retry returns the pane to blank and doubles the wait to 2000.
    QCOMPARE(timer.interval, 2000);
    QVERIFY(timer.fire());
    pane.emitComplete(ticker);
    QVERIFY(!fallbacks.retryPending(&pane));
}

void TestPlaybackFallbacks::aRefusedPageIsNotBroughtBack()
{
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.setOfflineAddress([] { return kOffline; });
    fallbacks.watch(&pane, kFallback);

    // The server is there and refuses the page: its fallback, and that is all.
    pane.emitServerError(kMenu);
    pane.emitComplete(kFallback);
    QCOMPARE(pane.navigations(), QStringList{kFallback});
    QVERIFY(!fallbacks.retryPending(&pane));
    QVERIFY(fallbacks.unreachablePage(&pane).isEmpty());
}

void TestPlaybackFallbacks::anotherUnreachablePageWhileWaiting()
{
    const QString poll = QStringLiteral("http://content.zavrek.test/duyuru_oku.asp?x=9");
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.watch(&pane, QStringLiteral("about:blank"));
    FakePaneTimer& timer = *timers.created.front();

    pane.emitError(kMenu);
    pane.emitComplete(QStringLiteral("about:blank"));
    QVERIFY(fallbacks.retryPending(&pane));
    // Someone sends the pane elsewhere without saying so, and that fails too:
    // it is now the page to bring back.
    pane.navigate(poll);
    // The pane moved without programNavigates, and the new page fails too, so it replaces the
    // remembered one and the pending retry brings it back.
    pane.emitError(poll);
    QCOMPARE(fallbacks.unreachablePage(&pane), poll);
    pane.clearLog();
    QVERIFY(timer.fire());
    QCOMPARE(pane.navigations(), QStringList{poll});
}

void TestPlaybackFallbacks::programNavigationEndsTheWaitForTheServer()
{
    FakeBrowserPane pane;
    FakePaneTimers timers;
    PaneFallbacks fallbacks(timers.factory());
    fallbacks.setOfflineAddress([] { return kOffline; });
    fallbacks.watch(&pane, kFallback);
    FakePaneTimer& timer = *timers.created.front();

    pane.emitError(kMenu);
    pane.emitError(kFallback);
    QVERIFY(fallbacks.retryPending(&pane));
    // The announcement ends the wait and clears the remembered page; fire then finds the timer
    // stopped.
    fallbacks.programNavigates(&pane);
    pane.navigate(QStringLiteral("http://content.zavrek.test/hakkinda.asp"));
    QVERIFY(!fallbacks.retryPending(&pane));
    QVERIFY(fallbacks.unreachablePage(&pane).isEmpty());
    QVERIFY(!timer.fire());
}

void TestPlaybackFallbacks::offlineAddress_data()
{
    QTest::addColumn<bool>("turkish");
    QTest::addColumn<QString>("light");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<QString>("address");

    QTest::newRow("Turkish, theme colours")
        << true << "C6D3F7"
        << "105DDE"
        << "qrc:/panes/offline.html?lang=tr&light=C6D3F7&dark=105DDE";
    // English gives "en", and empty colours keep their parameters with empty values.
    QTest::newRow("English, no theme")
        << false << QString() << QString() << "qrc:/panes/offline.html?lang=en&light=&dark=";
    // A light value carrying an ampersand would add a parameter and a dark value of five digits is
    // too short, so both are left empty.
    QTest::newRow("anything but six hex digits is left out")
        << true << "red&x=1"
        << "12345"
        << "qrc:/panes/offline.html?lang=tr&light=&dark=";
}

void TestPlaybackFallbacks::offlineAddress()
{
    QFETCH(bool, turkish);
    QFETCH(QString, light);
    QFETCH(QString, dark);
    QFETCH(QString, address);
    QCOMPARE(PaneFallbacks::offlineAddress(turkish, light, dark), address);
    // isOfflinePage accepts the built address, but refuses a longer file name with the same
    // beginning and an ordinary page.
    QVERIFY(PaneFallbacks::isOfflinePage(address));
    QVERIFY(!PaneFallbacks::isOfflinePage(QStringLiteral("qrc:/panes/offline.htmlx")));
    QVERIFY(!PaneFallbacks::isOfflinePage(kMenu));
}

QTEST_GUILESS_MAIN(TestPlaybackFallbacks)
#include "tst_playback_fallbacks.moc"
