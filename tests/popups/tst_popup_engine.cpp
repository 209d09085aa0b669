#include "popups/popup.h"
#include "popups/popupdesktop.h"
#include "popups/popupstack.h"
#include "popups/popuptimer.h"
#include "popups/timerregistry.h"
#include "support/fakepopups.h"
#include "support/fakes.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The whole engine on fakes: every tick advances the clock by the scroll delay and
// fires the running system timer, which runs the refresh pass through the registry.
struct Rig
{
    FakeClock clock;
    FakePopupDesktop desktop;
    FakeSystemTimers system;
    TimerRegistry registry{system};
    std::unique_ptr<PopupStack> popups;

    explicit Rig(std::uint32_t start = 1000)
    {
        clock.now = start;
        popups = std::make_unique<PopupStack>(desktop, clock, registry);
    }

    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.advance(std::uint32_t(popups->scrollDelay()));
            system.fireAll();
        }
    }

    std::shared_ptr<Popup> show(const QString& text = QString())
    {
        auto p = std::make_shared<Popup>();
        p->setMessage(text);
        popups->show(p);
        return p;
    }

    static FakePopupView& win(const std::shared_ptr<Popup>& p)
    {
        return *static_cast<FakePopupView*>(p->window());
    }
};

// 96 dpi: the work area's right edge is 1280 px = 19200 twips, its bottom 994 px.
constexpr int kRight = 1280 * 15;
constexpr int kBottom = 994 * 15;

} // namespace

class TestPopupEngine : public QObject
{
    Q_OBJECT

private slots:
    void defaultsFollowTheWorkArea();
    void onePopupFullLife_data();
    void onePopupFullLife();
    void geometryPerDirection_data();
    void geometryPerDirection();
    void stackClosesUpWhenFirstLeaves();
    void capacityAndWaiting_data();
    void capacityAndWaiting();
    void hoverHoldsAtHalfShowDelay();
    void cursorInWindowIncludesEdges_data();
    void cursorInWindowIncludesEdges();
    void holds_data();
    void holds();
    void draggedPopupIsSkippedAndTimerStops();
    void showOnVisiblePopupClosesIt();
    void closedBeforeFirstTickFinishesOnFirstPass();
    void twoFinishingInOnePass();
    void scrollDelayRestartsRunningTimer();
    void fading();
    void fadeRounding_data();
    void fadeRounding();
    void windowClicks_data();
    void windowClicks();
    void itemLivesAcrossShowings();
    void itemAccessAndKeys();
    void registryIgnoresUnknownTicks();
    void destroyingCollectionClosesAll();
    void twipsFollowScreenResolution_data();
    void twipsFollowScreenResolution();
};

void TestPopupEngine::defaultsFollowTheWorkArea()
{
    Rig rig;
    QCOMPARE(rig.popups->xPos(), kRight - 2500);
    QCOMPARE(rig.popups->yPos(), kBottom);
    QCOMPARE(rig.popups->showDelay(), 3000);
    QCOMPARE(rig.popups->scrollDelay(), 30);
    QCOMPARE(rig.popups->movementIndex(), 5);
    QCOMPARE(rig.popups->messageWidth(), 2500);
    QCOMPARE(rig.popups->messageHeight(), 1900);
    QCOMPARE(rig.popups->direction(), 0);
    QVERIFY(!rig.popups->allowFading());
    QVERIFY(!rig.popups->timerRunning());
    // Later work-area changes do not move the anchor.
    rig.desktop.area = QRect(0, 0, 800, 600);
    QCOMPARE(rig.popups->xPos(), kRight - 2500);
}

void TestPopupEngine::onePopupFullLife_data()
{
    QTest::addColumn<quint32>("start");
    QTest::newRow("ordinary clock") << quint32(1000);
    // The 32-bit tick count wraps while the popup is held.
    QTest::newRow("tick count wraps") << quint32(0xFFFFFFFFu - 1500);
}

void TestPopupEngine::onePopupFullLife()
{
    QFETCH(quint32, start);
    Rig rig(start);
    auto p = std::make_shared<Popup>();
    p->setWavFile(QStringLiteral("/sounds/ding.wav"));
    rig.popups->show(p);

    QVERIFY(p->isVisible());
    QCOMPARE(rig.popups->count(), 1);
    QVERIFY(rig.popups->timerRunning());
    QCOMPARE(rig.system.running.size(), 1);
    QCOMPARE(rig.system.running.first(), 30);
    FakePopupView& w = Rig::win(p);
    // Created hidden, collapsed at the anchor, laid out for the full size.
    QVERIFY(!w.shown);
    QCOMPARE(w.twipsRect(), QRect(kRight - 2500, kBottom, 2500, 0));
    QCOMPARE(w.laidOutHeight, 1900);
    QCOMPARE(w.laidOutWidth, 2500);
    QVERIFY(rig.desktop.played.isEmpty());

    // 20 ticks to appear; the sound starts with the first.
    for (int i = 1; i <= 20; ++i) {
        rig.tick();
        QCOMPARE(p->percent(), 5 * i);
        QCOMPARE(w.height % 15, 0);
        QCOMPARE(w.top + w.height, kBottom);
        QCOMPARE(w.left, kRight - 2500);
        QCOMPARE(w.width, 2500);
        QCOMPARE(rig.desktop.played, QStringList{QStringLiteral("/sounds/ding.wav")});
    }
    QVERIFY(w.shown);
    QCOMPARE(w.showCount, 1);
    QCOMPARE(w.topMostCount, 1);
    QVERIFY(p->fullyShown());
    QCOMPARE(p->shownAt(), rig.clock.now);
    QCOMPARE(w.height, 1890);

    // Held while no more than ShowDelay has passed: 100 ticks of 30 ms = 3000 ms.
    rig.tick(100);
    QCOMPARE(p->percent(), 100);
    rig.tick();
    QCOMPARE(p->percent(), 95);

    // 20 ticks to leave; the last closes the window and stops the timer.
    for (int i = 2; i <= 19; ++i) {
        rig.tick();
        QCOMPARE(p->percent(), 100 - 5 * i);
        QCOMPARE(w.top + w.height, kBottom);
    }
    QVERIFY(p->isVisible());
    rig.tick();
    QVERIFY(!p->isVisible());
    QVERIFY(w.closed);
    QVERIFY(w.disposed);
    QVERIFY(!w.shown);
    QCOMPARE(w.height, 0);
    QCOMPARE(rig.popups->count(), 0);
    QVERIFY(!rig.popups->timerRunning());
    QVERIFY(rig.system.running.isEmpty());
    QCOMPARE(rig.registry.registeredCount(), 0);
    QVERIFY(!rig.registry.hasList());
    QCOMPARE(rig.desktop.played.size(), 1);
}

void TestPopupEngine::geometryPerDirection_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("xPos");
    QTest::addColumn<int>("yPos");
    QTest::addColumn<QRect>("afterFirstTick");
    QTest::addColumn<QRect>("fullSize");

    // Anchors off the pixel grid: the front snaps to whole pixels (15 twips), and
    // 5 % of 1900 = 95 snaps to 90, 5 % of 2500 = 125 to 120.
    QTest::newRow("up") << 0 << 16700 << 14917 << QRect(16700, 14820, 2500, 90)
                        << QRect(16700, 14910 - 1890, 2500, 1890);
    QTest::newRow("down") << 1 << 16700 << 100 << QRect(16700, 90, 2500, 90)
                          << QRect(16700, 90, 2500, 1890);
    QTest::newRow("left") << 2 << 10007 << 50 << QRect(10005 - 120, 50, 120, 1900)
                          << QRect(10005 - 2490, 50, 2490, 1900);
    QTest::newRow("right") << 3 << 7 << 50 << QRect(0, 50, 120, 1900) << QRect(0, 50, 2490, 1900);
}

void TestPopupEngine::geometryPerDirection()
{
    QFETCH(int, direction);
    QFETCH(int, xPos);
    QFETCH(int, yPos);
    QFETCH(QRect, afterFirstTick);
    QFETCH(QRect, fullSize);

    Rig rig;
    rig.popups->setDirection(direction);
    rig.popups->setXPos(xPos);
    rig.popups->setYPos(yPos);
    auto p = rig.show();
    FakePopupView& w = Rig::win(p);
    QCOMPARE(w.direction, direction);
    rig.tick();
    QCOMPARE(w.twipsRect(), afterFirstTick);
    QCOMPARE(w.alignCount, 1);
    for (int i = 2; i <= 20; ++i) {
        rig.tick();
        // Only the size along the direction of travel is snapped; the other stays
        // the full MessageWidth / MessageHeight.
        if (direction < 2) {
            QCOMPARE(w.height % 15, 0);
            QCOMPARE(w.top % 15, 0);
            QCOMPARE(w.width, 2500);
        } else {
            QCOMPARE(w.width % 15, 0);
            QCOMPARE(w.left % 15, 0);
            QCOMPARE(w.height, 1900);
        }
    }
    QCOMPARE(w.twipsRect(), fullSize);
}

void TestPopupEngine::stackClosesUpWhenFirstLeaves()
{
    Rig rig;
    auto a = rig.show(QStringLiteral("a"));
    rig.tick(30);
    auto b = rig.show(QStringLiteral("b"));
    auto c = rig.show(QStringLiteral("c"));
    rig.tick(20);
    FakePopupView& wa = Rig::win(a);
    FakePopupView& wb = Rig::win(b);
    FakePopupView& wc = Rig::win(c);
    QCOMPARE(wa.top, kBottom - 1890);
    QCOMPARE(wb.top, kBottom - 2 * 1890);
    QCOMPARE(wc.top, kBottom - 3 * 1890);

    // Run until a leaves: every tick, each popup sits directly above the one before.
    bool sawShrink = false;
    while (a->isVisible()) {
        rig.tick();
        if (!a->isVisible())
            break;
        QCOMPARE(wa.top + wa.height, kBottom);
        QCOMPARE(wb.top + wb.height, wa.top);
        QCOMPARE(wc.top + wc.height, wb.top);
        sawShrink = sawShrink || (a->percent() < 100 && b->percent() == 100);
    }
    QVERIFY(sawShrink);
    QCOMPARE(rig.popups->count(), 2);
    QCOMPARE(wb.top, kBottom - 1890);
    QCOMPARE(wc.top, kBottom - 2 * 1890);
    QVERIFY(rig.popups->timerRunning());
}

void TestPopupEngine::capacityAndWaiting_data()
{
    QTest::addColumn<int>("yPos");
    QTest::addColumn<int>("shownAtOnce");

    QTest::newRow("room for two of three") << 2 * 1900 + 100 << 2;
    QTest::newRow("exactly two") << 2 * 1900 << 2;
    // Not even one fits: every popup is processed.
    QTest::newRow("capacity zero") << 1000 << 3;
}

void TestPopupEngine::capacityAndWaiting()
{
    QFETCH(int, yPos);
    QFETCH(int, shownAtOnce);
    Rig rig;
    rig.popups->setYPos(yPos);
    auto a = rig.show();
    auto b = rig.show();
    auto c = rig.show();
    rig.tick();
    const int shown = int(Rig::win(a).shown) + int(Rig::win(b).shown) + int(Rig::win(c).shown);
    QCOMPARE(shown, shownAtOnce);
    if (shownAtOnce == 3)
        return;
    // The third waits, hidden and untouched, until the first has left.
    QCOMPARE(c->percent(), 0);
    QVERIFY(c->isVisible());
    rig.tick(20 + 100);
    QCOMPARE(c->percent(), 0);
    QVERIFY(!Rig::win(c).shown);
    while (a->isVisible())
        rig.tick();
    QCOMPARE(c->percent(), 0);
    rig.tick();
    QCOMPARE(c->percent(), 5);
    QVERIFY(Rig::win(c).shown);
    QCOMPARE(rig.desktop.played.size(), 3);
}

void TestPopupEngine::hoverHoldsAtHalfShowDelay()
{
    Rig rig;
    auto p = rig.show();
    rig.tick(20);
    FakePopupView& w = Rig::win(p);
    rig.desktop.cursor = w.screenRect().center();
    // Far beyond ShowDelay while hovered: still held, and never more than half of
    // it spent.
    rig.tick(300);
    QCOMPARE(p->percent(), 100);
    QCOMPARE(std::uint32_t(rig.clock.now - p->shownAt()), 1500u);

    // Pointer gone: it leaves once more than ShowDelay has passed since ShownAt,
    // that is after a further 1500 ms (50 ticks held, the 51st starts leaving).
    rig.desktop.cursor = QPoint(-1000, -1000);
    rig.tick(50);
    QCOMPARE(p->percent(), 100);
    rig.tick();
    QCOMPARE(p->percent(), 95);

    // Hovering does not stop a popup that is already leaving.
    rig.desktop.cursor = w.screenRect().center();
    rig.tick();
    QCOMPARE(p->percent(), 90);
}

void TestPopupEngine::cursorInWindowIncludesEdges_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("inside");
    // The window covers pixels 100..299 x 50..149: its rectangle is 100,50 to 300,150.
    QTest::newRow("centre") << QPoint(200, 100) << true;
    QTest::newRow("top left corner") << QPoint(100, 50) << true;
    QTest::newRow("right edge coordinate") << QPoint(300, 100) << true;
    QTest::newRow("bottom edge coordinate") << QPoint(200, 150) << true;
    QTest::newRow("past the right edge") << QPoint(301, 100) << false;
    QTest::newRow("above") << QPoint(200, 49) << false;
}

void TestPopupEngine::cursorInWindowIncludesEdges()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, inside);
    FakePopupDesktop desktop;
    FakePopupView w(desktop, 1);
    w.moveTo(100 * 15, 50 * 15, 200 * 15, 100 * 15);
    desktop.cursor = cursor;
    QCOMPARE(desktop.cursorInWindow(w), inside);
}

void TestPopupEngine::holds_data()
{
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("progressBar");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("leavesOnTime");

    QTest::newRow("plain") << false << false << 0 << true;
    QTest::newRow("sticky") << true << false << 0 << false;
    QTest::newRow("progress below 100") << false << true << 99 << false;
    QTest::newRow("progress at 100") << false << true << 100 << true;
    QTest::newRow("value without bar") << false << false << 10 << true;
}

void TestPopupEngine::holds()
{
    QFETCH(bool, sticky);
    QFETCH(bool, progressBar);
    QFETCH(int, value);
    QFETCH(bool, leavesOnTime);

    Rig rig;
    auto p = std::make_shared<Popup>();
    p->setSticky(sticky);
    p->setProgressBar(progressBar);
    p->setValue(value);
    rig.popups->show(p);
    rig.tick(20 + 200);
    QCOMPARE(p->percent() < 100, leavesOnTime);
    if (leavesOnTime)
        return;

    if (sticky) {
        p->closePopup();
    } else {
        // Reaching 100 long after ShowDelay lets it leave on the next tick.
        p->setValue(100);
        QCOMPARE(Rig::win(p).barValues.back(), 100);
    }
    rig.tick();
    QCOMPARE(p->percent(), 95);
    rig.tick(19);
    QVERIFY(!p->isVisible());
}

void TestPopupEngine::draggedPopupIsSkippedAndTimerStops()
{
    Rig rig;
    auto a = rig.show();
    auto b = rig.show();
    rig.tick(20);
    FakePopupView& wa = Rig::win(a);
    FakePopupView& wb = Rig::win(b);
    QCOMPARE(wb.top, kBottom - 2 * 1890);

    wa.drag();
    wa.left = 500;
    wa.top = 600;
    QVERIFY(a->disconnected());
    rig.tick();
    // b closes up to the anchor; a stays where it was dropped.
    QCOMPARE(wb.top, kBottom - 1890);
    QCOMPARE(QPoint(wa.left, wa.top), QPoint(500, 600));

    // A close request does not reach a disconnected popup.
    a->closePopup();
    while (b->isVisible())
        rig.tick();
    QCOMPARE(rig.popups->count(), 1);
    QVERIFY(rig.popups->timerRunning());
    rig.tick();
    QVERIFY(!rig.popups->timerRunning());
    QVERIFY(rig.system.running.isEmpty());
    QCOMPARE(a->percent(), 100);
    QVERIFY(a->isVisible());

    // Only a direct close ends it.
    wa.closeWindow();
    QVERIFY(!a->isVisible());
    QVERIFY(!a->disconnected());
    QCOMPARE(a->windowHandle(), 0);
    QCOMPARE(rig.popups->count(), 0);

    // The next Show starts a new timer.
    rig.show();
    QVERIFY(rig.popups->timerRunning());
    QCOMPARE(rig.system.running.size(), 1);
}

void TestPopupEngine::showOnVisiblePopupClosesIt()
{
    Rig rig;
    auto p = rig.show();
    rig.tick(5);
    QCOMPARE(p->percent(), 25);
    rig.popups->show(p);
    QCOMPARE(rig.popups->count(), 1);
    QCOMPARE(rig.desktop.windows.size(), std::size_t(1));
    QVERIFY(p->closeRequested());
    rig.tick();
    QCOMPARE(p->percent(), 20);
    rig.tick(4);
    QVERIFY(!p->isVisible());
    QVERIFY(!rig.popups->timerRunning());
}

void TestPopupEngine::closedBeforeFirstTickFinishesOnFirstPass()
{
    Rig rig;
    auto p = rig.show();
    p->closePopup();
    rig.tick();
    FakePopupView& w = *rig.desktop.windows.front();
    // Moved to zero size, shown for that instant and closed; no sound.
    QCOMPARE(w.showCount, 1);
    QCOMPARE(w.height, 0);
    QVERIFY(w.closed);
    QVERIFY(rig.desktop.played.isEmpty());
    QCOMPARE(rig.popups->count(), 0);
    QVERIFY(!rig.popups->timerRunning());
}

void TestPopupEngine::twoFinishingInOnePass()
{
    // Both leave the list during the same pass; the walk goes on past the first
    // removal, and the last removal stops the timer from inside its own tick.
    Rig rig;
    auto a = rig.show();
    auto b = rig.show();
    auto c = rig.show();
    rig.tick(20 + 100 + 19);
    QVERIFY(a->isVisible() && b->isVisible() && c->isVisible());
    QCOMPARE(a->percent(), 5);
    rig.tick();
    QVERIFY(!a->isVisible());
    QVERIFY(!b->isVisible());
    QVERIFY(!c->isVisible());
    QCOMPARE(rig.popups->count(), 0);
    QVERIFY(!rig.popups->timerRunning());
    QCOMPARE(rig.registry.registeredCount(), 0);
}

void TestPopupEngine::scrollDelayRestartsRunningTimer()
{
    Rig rig;
    rig.popups->setScrollDelay(50);
    QVERIFY(!rig.popups->timerRunning());
    QCOMPARE(rig.system.started, 0);

    rig.show();
    QCOMPARE(rig.system.running.values(), QList<int>{50});
    const int firstId = rig.system.running.firstKey();
    rig.tick(3);
    rig.popups->setScrollDelay(50); // unchanged: nothing happens
    QCOMPARE(rig.system.running.firstKey(), firstId);
    rig.popups->setScrollDelay(20);
    QCOMPARE(rig.system.running.size(), 1);
    QCOMPARE(rig.system.running.values(), QList<int>{20});
    QVERIFY(rig.system.running.firstKey() != firstId);
    QCOMPARE(rig.registry.registeredCount(), 1);
    rig.tick();
    QCOMPARE(rig.popups->item(1)->percent(), 20);
}

void TestPopupEngine::fading()
{
    Rig rig;
    rig.popups->setAllowFading(true);
    auto a = rig.show();
    auto b = rig.show();
    rig.popups->setYPos(1900); // room for one: b waits
    rig.tick();
    QCOMPARE(Rig::win(a).opacities, std::vector<int>{13});
    // A waiting popup at 0 has nothing new to apply.
    QVERIFY(Rig::win(b).opacities.empty());
    rig.tick(19);
    QCOMPARE(Rig::win(a).opacities.back(), 255);
    const std::size_t calls = Rig::win(a).opacities.size();
    QCOMPARE(calls, std::size_t(20));
    // Held: the opacity is not set again while Percent stays.
    rig.tick(10);
    QCOMPARE(Rig::win(a).opacities.size(), calls);
}

void TestPopupEngine::fadeRounding_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("opacity");
    QTest::newRow("5") << 5 << 13;   // 12.75
    QTest::newRow("10") << 10 << 26; // 25.5, tie to even
    QTest::newRow("30") << 30 << 76; // 76.5, tie to even
    QTest::newRow("50") << 50 << 128;
    QTest::newRow("70") << 70 << 178; // 178.5, tie to even
    QTest::newRow("100") << 100 << 255;
}

void TestPopupEngine::fadeRounding()
{
    QFETCH(int, percent);
    QFETCH(int, opacity);
    Rig rig;
    auto p = rig.show();
    p->setPercent(percent);
    p->updateFade();
    QCOMPARE(Rig::win(p).opacities, std::vector<int>{opacity});
    QCOMPARE(p->lastFadePercent(), percent);
}

void TestPopupEngine::windowClicks_data()
{
    QTest::addColumn<bool>("clickable");
    QTest::addColumn<bool>("onMessage");
    QTest::addColumn<int>("raised");

    QTest::newRow("clickable text") << true << true << 1;
    QTest::newRow("plain text") << false << true << 0;
    QTest::newRow("holder of clickable") << true << false << 0;
}

void TestPopupEngine::windowClicks()
{
    QFETCH(bool, clickable);
    QFETCH(bool, onMessage);
    QFETCH(int, raised);

    Rig rig;
    auto p = std::make_shared<Popup>();
    p->setClickable(clickable);
    rig.popups->show(p);
    rig.tick(20);
    bool closeRequestedWhenRaised = true;
    QList<Popup*> items;
    QObject::connect(rig.popups.get(), &PopupStack::popupClicked, rig.popups.get(),
                     [&](Popup* item) {
                         items << item;
                         closeRequestedWhenRaised = item->closeRequested();
                     });
    if (onMessage)
        Rig::win(p).clickMessage();
    else
        Rig::win(p).clickHolder();
    QCOMPARE(items.size(), raised);
    if (raised) {
        QCOMPARE(items.first(), p.get());
        QVERIFY(!closeRequestedWhenRaised); // raised first, then closed
    }
    QVERIFY(p->closeRequested());
    QCOMPARE(Rig::win(p).link, clickable);
    rig.tick();
    QCOMPARE(p->percent(), 95);
}

void TestPopupEngine::itemLivesAcrossShowings()
{
    Rig rig;
    rig.popups->setAllowFading(true);
    auto p = std::make_shared<Popup>();
    QCOMPARE(p->backColor(), 0x8000000Fu);
    p->setKey(QStringLiteral("ignored"));
    p->closePopup(); // not shown: cleared by the next showing
    p->setProgressBar(true);
    p->setValue(40);
    p->setCaption(QStringLiteral("Cap"));
    p->setForeColor(0x00FF0000u);
    rig.popups->show(p);
    FakePopupView& w1 = Rig::win(p);
    QVERIFY(!p->closeRequested());
    QCOMPARE(w1.caption, QStringLiteral("Cap"));
    QCOMPARE(w1.captionColour, 0x00FF0000u);
    QCOMPARE(w1.backColour, 0x8000000Fu);
    QVERIFY(w1.barVisible);
    QCOMPARE(w1.barTag, QStringLiteral("True"));
    // A newly shown bar starts empty whatever Value holds.
    QVERIFY(w1.barValues.empty());
    rig.tick(3);
    QCOMPARE(p->percent(), 15);
    w1.closeWindow(); // the close button: at once, without sliding
    QVERIFY(!p->isVisible());
    QCOMPARE(p->windowHandle(), 0);
    QVERIFY(!p->disconnected());
    QVERIFY(p->stack() == nullptr);
    QVERIFY(!rig.popups->timerRunning());

    // Shown again: a fresh window and fresh state; the last faded value survives.
    QCOMPARE(p->lastFadePercent(), 15);
    rig.popups->show(p);
    FakePopupView& w2 = Rig::win(p);
    QVERIFY(&w2 != &w1);
    QCOMPARE(p->percent(), 0);
    QVERIFY(!p->fullyShown());
    QCOMPARE(w2.barTag, QStringLiteral("True"));
    rig.tick(3);
    QCOMPARE(w2.opacities, (std::vector<int>{13, 26, 38}));
    QCOMPARE(w2.caption, QStringLiteral("Cap"));
}

void TestPopupEngine::itemAccessAndKeys()
{
    Rig rig;
    auto a = rig.show(QStringLiteral("a"));
    auto b = rig.show(QStringLiteral("b"));
    QCOMPARE(rig.popups->item(1), a);
    QCOMPARE(rig.popups->item(2), b);
    const QString key = QString::number(b->windowHandle()) + QLatin1Char('K');
    QCOMPARE(rig.popups->item(key), b);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, rig.popups->item(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, rig.popups->item(3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, rig.popups->item(QStringLiteral("1K")));
}

void TestPopupEngine::registryIgnoresUnknownTicks()
{
    FakeSystemTimers system;
    TimerRegistry registry(system);
    int refreshes = 0;
    {
        auto timer = std::make_shared<PopupTimer>(registry);
        timer->onTick = [&] { ++refreshes; };
        timer->start(40);
        const int id = timer->timerId();
        QVERIFY(id > 0);
        timer->start(40); // already running: nothing
        QCOMPARE(system.started, 1);
        system.fire(id);
        system.fire(id + 1000);
        QCOMPARE(refreshes, 1);
        QCOMPARE(registry.registeredCount(), 1);
    }
    // Releasing the object stops its system timer and empties the registry.
    QVERIFY(system.running.isEmpty());
    QVERIFY(!registry.hasList());
    system.fire(7);
    QCOMPARE(refreshes, 1);
}

void TestPopupEngine::destroyingCollectionClosesAll()
{
    Rig rig;
    auto a = rig.show();
    auto b = rig.show();
    rig.tick(5);
    rig.popups.reset();
    QVERIFY(!a->isVisible());
    QVERIFY(!b->isVisible());
    QVERIFY(rig.desktop.windows[0]->closed);
    QVERIFY(rig.desktop.windows[1]->closed);
    QVERIFY(rig.system.running.isEmpty());
    QCOMPARE(rig.registry.registeredCount(), 0);
}

void TestPopupEngine::twipsFollowScreenResolution_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("firstHeight");
    QTest::newRow("96 dpi") << 96.0 << 19200 << 90;
    // 12 twips a pixel: 95 snaps to 84.
    QTest::newRow("120 dpi") << 120.0 << 15360 << 84;
    // 14.4 twips a pixel, snapped with 14.
    QTest::newRow("100 dpi") << 100.0 << 18432 << 84;
}

void TestPopupEngine::twipsFollowScreenResolution()
{
    QFETCH(double, dpi);
    QFETCH(int, right);
    QFETCH(int, firstHeight);
    Rig rig;
    rig.desktop.tppX = rig.desktop.tppY = 1440.0 / dpi;
    QCOMPARE(rig.desktop.workAreaRight(), right);
    rig.popups->setYPos(rig.desktop.workAreaBottom());
    auto p = rig.show();
    rig.tick();
    QCOMPARE(Rig::win(p).height, firstHeight);
}

QTEST_GUILESS_MAIN(TestPopupEngine)
#include "tst_popup_engine.moc"
