// Prints the cost of one popup refresh pass with 1, 10 and 100 popups (engine
// alone against inert windows, and with real windows), and the real spacing of
// the animation's ticks against ScrollDelay while the main window is idle or busy.
// Run under an X server: xvfb-run -a build-popups/bench/bench_popups

#include "base/clock.h"
#include "popups/popup.h"
#include "popups/popupstack.h"
#include "popups/qtsystemtimers.h"
#include "popups/timerregistry.h"
#include "popups/ui/qtpopupdesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Keeps only a rectangle, a shown flag and a listener, so a refresh pass against it costs the
// stack's own work and no window-system calls.
class InertWindow final : public PopupView
{
public:
    explicit InertWindow(std::int64_t h) : m_handle(h) {}
    void setListener(PopupViewListener* l) override { m_listener = l; }
    void setParentWindow(std::int64_t) override {}
    void setDirection(int) override {}
    void setOuterWidth(int w) override { m_rect.setWidth(w); }
    void setOuterHeight(int h) override { m_rect.setHeight(h); }
    int outerHeight() const override { return m_rect.height(); }
    double clientWidth() const override { return m_rect.width(); }
    double clientHeight() const override { return m_rect.height(); }
    void setLeft(int x) override { m_rect.moveLeft(x); }
    void setTop(int y) override { m_rect.moveTop(y); }
    void setCaption(const QString&, std::uint32_t) override {}
    void setMessage(const QString&, std::uint32_t, bool) override {}
    void setBackColor(std::uint32_t) override {}
    void setLogo(const QImage&) override {}
    void setBackground(const QImage&) override {}
    void setProgressBarVisible(bool) override {}
    void setProgressBarTag(const QString&) override {}
    void setProgressBarValue(int) override {}
    void resizeControls(int, int) override {}
    void alignHolder() override {}
    bool isShown() const override { return m_shown; }
    void showNoActivate() override { m_shown = true; }
    void showTopMost() override {}
    void repaintNow() override {}
    void moveTo(int l, int t, int w, int h) override { m_rect = QRect(l, t, w, h); }
    void hideWindow() override { m_shown = false; }
    void closeWindow() override
    {
        if (m_listener)
            m_listener->windowClosing();
    }
    bool dragged() const override { return false; }
    std::int64_t handle() const override { return m_handle; }
    QRect screenRect() const override
    {
        // Divides every side of the stored rectangle by 15: a rectangle at (1500, 300) sized 3000
        // by 1500 is reported as (100, 20) sized 200 by 100.
        return {m_rect.x() / 15, m_rect.y() / 15, m_rect.width() / 15, m_rect.height() / 15};
    }
    bool setTranslucency(int) override { return true; }
    // The view deletes itself here, so nothing may touch it after dispose().
    void dispose() override { delete this; }

private:
    PopupViewListener* m_listener = nullptr;
    std::int64_t m_handle;
    QRect m_rect;
    bool m_shown = false;
};

// The real screen and pointer, but windows that do nothing.
class InertDesktop final : public PopupDesktop
{
public:
    double twipsPerPixelX() const override { return m_real.twipsPerPixelX(); }
    double twipsPerPixelY() const override { return m_real.twipsPerPixelY(); }
    QRect workArea() const override { return m_real.workArea(); }
    QPoint cursorPos() const override { return m_real.cursorPos(); }
    std::optional<QRect> windowRect(std::int64_t h) const override { return m_real.windowRect(h); }
    void playWav(const QString&) override {}
    // Handles count up from 1 across all views this desktop makes, so each view's handle is
    // distinct.
    PopupView* createPopupView() override { return new InertWindow(++m_next); }

private:
    QtPopupDesktop m_real;
    std::int64_t m_next = 0;
};

// Notes the wall time of every refresh pass (the pass reads the clock once).
class RecordingClock final : public Clock
{
public:
    std::uint32_t tickCount() const override
    {
        // Each call appends a nanosecond stamp, while the returned count is whole milliseconds cut
        // to 32 bits.
        stamps.push_back(timer.nsecsElapsed());
        return std::uint32_t(timer.elapsed());
    }
    QElapsedTimer timer;
    // Mutable because tickCount() is const yet must record.
    mutable std::vector<qint64> stamps;
};

// Builds a fresh stack of `count` sticky popups on `desktop`, runs 100 refresh passes and returns
// the mean per pass in microseconds: 2,500,000 ns over 100 passes gives 25.0.
double passCost(PopupDesktop& desktop, int count, bool fading)
{
    SystemClock clock;
    QtSystemTimers system;
    TimerRegistry registry(system);
    PopupStack popups(desktop, clock, registry);
    popups.setYPos(100 * 1900 + 15); // room for all of them
    popups.setMovementIndex(1);      // 100 moving passes per showing
    popups.setAllowFading(fading);
    std::vector<std::shared_ptr<Popup>> items;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<Popup>();
        p->setSticky(true);
        p->setMessage(QStringLiteral("Duyuru %1").arg(i));
        items.push_back(p);
        popups.show(p);
    }
    QElapsedTimer t;
    t.start();
    const int passes = 100;
    for (int i = 0; i < passes; ++i)
        popups.refreshPopups();
    // Nanoseconds divided by the pass count, then by 1000 for microseconds.
    return double(t.nsecsElapsed()) / passes / 1000.0;
}

struct Spacing
{
    double mean, median, p95, max;
};

// Shows one sticky popup on the real desktop and lets the event loop run until the clock has been
// read 201 times (200 gaps) or 20 s have passed; the returned figures are in milliseconds.
Spacing tickSpacing(int busyEveryMs, int busyForMs)
{
    RecordingClock clock;
    clock.timer.start();
    QtPopupDesktop desktop;
    QtSystemTimers system;
    TimerRegistry registry(system);
    PopupStack popups(desktop, clock, registry);
    auto p = std::make_shared<Popup>();
    p->setSticky(true);
    p->setCaption(QStringLiteral("Zavrek"));
    popups.show(p);

    QTimer busy;
    if (busyEveryMs > 0) {
        // Sleeping on the main thread holds up the event loop, so the popup's timer ticks arrive
        // late; busyForMs of every busyEveryMs is the share of time blocked.
        QObject::connect(&busy, &QTimer::timeout, [busyForMs] { QThread::msleep(busyForMs); });
        busy.start(busyEveryMs);
    }
    QElapsedTimer run;
    run.start();
    // The 20 s bound ends the run even if the stack stops reading the clock.
    while (clock.stamps.size() < 201 && run.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    busy.stop();
    popups.unloadAll();

    std::vector<double> gaps;
    for (std::size_t i = 1; i < clock.stamps.size(); ++i)
        gaps.push_back((clock.stamps[i] - clock.stamps[i - 1]) / 1e6);
    // Fewer than two stamps leave no gap, and all four figures are 0.
    if (gaps.empty())
        return {0, 0, 0, 0};
    double sum = 0;
    for (double g : gaps)
        sum += g;
    std::sort(gaps.begin(), gaps.end());
    // Indices into the sorted gaps: with 200 gaps the median is gaps[100], p95 is gaps[190] and
    // max the last one.
    return {sum / double(gaps.size()), gaps[gaps.size() / 2], gaps[gaps.size() * 95 / 100],
            gaps.back()};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("One refresh pass (microseconds, mean of 100 passes, all popups moving)\n");
    std::printf("%-8s %14s %14s %14s\n", "popups", "engine only", "engine+fade", "real windows");
    for (int n : {1, 10, 100}) {
        // A fresh inert desktop per row serves both the plain and the fading pass; the third
        // column uses real windows.
        InertDesktop inert;
        const double engine = passCost(inert, n, false);
        const double fade = passCost(inert, n, true);
        QtPopupDesktop real;
        const double windows = passCost(real, n, false);
        std::printf("%-8d %14.2f %14.2f %14.2f\n", n, engine, fade, windows);
    }

    std::printf("\nTick spacing of the animation, ScrollDelay 30 ms (ms over 200 ticks)\n");
    std::printf("%-36s %8s %8s %8s %8s\n", "main window", "mean", "median", "p95", "max");
    struct Load
    {
        const char* name;
        int every, busy;
    };
    // Idle, half the time blocked in 5 ms slices, and a 40 ms block every 200 ms, each against the
    // 30 ms ScrollDelay.
    for (const Load& load : {Load{"idle", 0, 0}, Load{"busy 5 ms of every 10 ms", 10, 5},
                             Load{"busy 40 ms every 200 ms", 200, 40}}) {
        const Spacing s = tickSpacing(load.every, load.busy);
        std::printf("%-36s %8.2f %8.2f %8.2f %8.2f\n", load.name, s.mean, s.median, s.p95, s.max);
    }
    return 0;
}
