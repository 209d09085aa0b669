// The ticker page's status texts ("msg" + text + "url" + link) and colour titles
// ("color" + r,g,b).
#include "fuzzsupport.h"
#include "panes/tickercontroller.h"
#include "panes/tickerview.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"
#include "support/fakes.h"

namespace {
class RecordingTickerView final : public TickerView
{
public:
    void setTickerCaption(const QString& text) override { caption = text; }
    void setTickerColour(const QColor& c) override { colour = c; }
    void setTickerUnderlined(bool) override {}
    QString caption;
    QColor colour;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzzText(data, size);

    if (const auto message = TickerController::parseStatus(text)) {
        // Nothing is lost or invented: the parts put together give the status text.
        FUZZ_ASSERT(text.startsWith(QStringLiteral("msg")));
        FUZZ_ASSERT(!message->text.contains(QStringLiteral("url")));
        if (text.indexOf(QStringLiteral("url")) >= 0)
            FUZZ_ASSERT(QStringLiteral("msg") + message->text + QStringLiteral("url") +
                            message->link ==
                        text);
        else
            FUZZ_ASSERT(message->text == text.mid(3) && message->link.isEmpty());
    } else {
        FUZZ_ASSERT(!text.startsWith(QStringLiteral("msg")));
    }

    if (const auto colour = TickerController::parseColour(text)) {
        FUZZ_ASSERT(text.startsWith(QStringLiteral("color")));
        FUZZ_ASSERT(colour->isValid());
        for (const int c : {colour->red(), colour->green(), colour->blue()})
            FUZZ_ASSERT(c >= 0 && c <= 255);
    }

    // The whole controller: the message is typed out in full, one step per character
    // of the status text, and the colour of a valid title is shown.
    if (text.size() > 4096)
        return 0;
    FakeBrowserPane pane;
    RecordingTickerView view;
    FakeExternalBrowser browser;
    FakePaneTimers timers;
    TickerController ticker(&pane, view, browser, timers.factory());
    pane.emitStatus(text);
    qsizetype steps = 1;
    while (timers.created.at(0)->fire()) {
        ++steps;
        FUZZ_ASSERT(steps <= text.size());
    }
    if (const auto message = TickerController::parseStatus(text)) {
        FUZZ_ASSERT(view.caption == message->text);
        FUZZ_ASSERT(ticker.tickerLink() == message->link);
    } else {
        FUZZ_ASSERT(view.caption.isEmpty());
    }
    pane.emitTitle(text);
    if (const auto colour = TickerController::parseColour(text))
        FUZZ_ASSERT(view.colour == *colour);
    return 0;
}
