// The ticker types its caption on a timer instead of pausing the window. This
// prints how long a message takes to type against the pace of 2 ms per status
// character, and the longest stretch the event loop was kept from running
// meanwhile (the window's responsiveness).

#include "panes/externalbrowser.h"
#include "panes/qtpanetimer.h"
#include "panes/tickercontroller.h"
#include "panes/tickerview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

class NullView final : public TickerView
{
public:
    void setTickerCaption(const QString& caption) override { last = caption; }
    void setTickerColour(const QColor&) override {}
    void setTickerUnderlined(bool) override {}
    QString last;
};

class NoBrowser final : public ExternalBrowser
{
public:
    bool open(const QString&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NullView view;
    NoBrowser browser;
    TickerController ticker(nullptr, view, browser, QtPaneTimer::factory());

    std::printf("%10s %12s %12s %14s\n", "chars", "pace ms", "typed ms", "max gap ms");
    for (int length : {20, 80, 200, 500}) {
        const QString status =
            QStringLiteral("msg") + QString(length - 6, QLatin1Char('x')) + QStringLiteral("url");
        // A 1 ms probe timer measures how long the loop goes without a turn.
        QElapsedTimer sinceProbe;
        qint64 maxGap = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout,
                         [&] { maxGap = std::max(maxGap, sinceProbe.restart()); });

        QElapsedTimer clock;
        clock.start();
        sinceProbe.start();
        probe.start();
        ticker.onStatusText(status);
        while (ticker.isTyping())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 typed = clock.elapsed();
        probe.stop();

        std::printf("%10d %12d %12lld %14lld\n", int(status.size()),
                    int(status.size()) * TickerController::StepMs, static_cast<long long>(typed),
                    static_cast<long long>(maxGap));
    }
    return 0;
}
