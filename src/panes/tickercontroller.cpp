/*
 * Drives the ticker line from the ticker pane's signals. A status text starting with "msg" is
 * split into the message and its link. The caption is reset, and typeNext() then appends one
 * character per timer step until the step count reaches the length of the whole status text. A
 * title starting with "color" sets the ticker colour. The label's click opens the stored link in
 * the user's browser, and its mouse-move underlines the label once while a link exists.
 */
#include "panes/tickercontroller.h"

#include "base/browserpane.h"
#include "panes/externalbrowser.h"
#include "panes/tickerview.h"

#include <limits>

TickerController::TickerController(BrowserPane* ticker, TickerView& view, ExternalBrowser& browser,
                                   PaneTimerFactory timers, QObject* parent)
    : QObject(parent), m_ticker(ticker), m_view(view), m_browser(browser), m_timer(timers())
{
    m_timer->setTimeoutHandler([this] { typeNext(); });
    if (m_ticker) {
        connect(m_ticker, &BrowserPane::statusTextChange, this, &TickerController::onStatusText);
        connect(m_ticker, &BrowserPane::titleChange, this, &TickerController::onTitle);
    }
}

TickerController::~TickerController() = default;

std::optional<TickerController::Message> TickerController::parseStatus(const QString& status)
{
    if (!status.startsWith(QStringLiteral("msg")))
        return std::nullopt;
    // The first "url" anywhere after "msg" splits the text: "msgHellourlexample.com" gives "Hello"
    // and the link "example.com".
    const qsizetype url = status.indexOf(QStringLiteral("url"));
    if (url < 0)
        return Message{status.mid(3), QString()};
    // The text starts with "msg", so "url" stands at 3 at the earliest, where the
    // message is empty.
    return Message{status.mid(3, url - 3), status.mid(url + 3)};
}

std::optional<QColor> TickerController::parseColour(const QString& title)
{
    if (!title.startsWith(QStringLiteral("color")))
        return std::nullopt;
    // Searching from index 4 finds the first comma after the "color" prefix: for "color255,128,0"
    // the parts are "255", "128" and "0".
    const qsizetype c1 = title.indexOf(QLatin1Char(','), 4);
    if (c1 < 0)
        return std::nullopt;
    const qsizetype c2 = title.indexOf(QLatin1Char(','), c1 + 1);
    if (c2 < 0)
        return std::nullopt;

    const QString parts[3] = {title.mid(5, c1 - 5), title.mid(c1 + 1, c2 - c1 - 1),
                              title.mid(c2 + 1)};
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts[i].trimmed().toInt(&ok);
        // Values up to 32767 pass and are clamped to 255, so 300 gives 255. A negative value,
        // 40000 or non-numeric text leaves the colour unchanged.
        if (!ok || value < 0 || value > std::numeric_limits<qint16>::max())
            return std::nullopt;
        rgb[i] = std::min(value, 255);
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

void TickerController::onStatusText(const QString& status)
{
    const auto message = parseStatus(status);
    if (!message)
        return;
    // Stopped before the reset so that a pending step of the previous message cannot append to the
    // new caption.
    m_timer->stop();
    m_link = message->link;
    m_typing = message->text;
    // Counts the whole status text, not just the message. For "msgHiurlx.com" (13 characters) the
    // caption is complete after 2 steps, while the timer keeps ticking until step 13.
    m_totalSteps = status.size();
    m_steps = 0;
    m_caption.clear();
    m_view.setTickerMessage(m_typing, !m_link.isEmpty());
    m_view.setTickerCaption(m_caption);
    // The first character appears at once, without waiting a step.
    typeNext();
}

void TickerController::typeNext()
{
    // Steps past the message's end add nothing and only advance the count.
    if (m_steps < m_typing.size()) {
        m_caption.append(m_typing.at(m_steps));
        m_view.setTickerCaption(m_caption);
    }
    ++m_steps;
    // One pause per character of the whole status text, as the typing pace
    // has always been.
    if (m_steps < m_totalSteps)
        m_timer->start(StepMs);
}

void TickerController::onTitle(const QString& title)
{
    if (const auto colour = parseColour(title))
        m_view.setTickerColour(*colour);
}

void TickerController::onLabelClick()
{
    if (!m_link.isEmpty())
        m_browser.open(ExternalBrowser::withWebScheme(m_link));
}

void TickerController::onLabelMouseMove()
{
    if (m_link.isEmpty() || m_underlined)
        return;
    // Set only once; nothing in this class sets it back.
    m_underlined = true;
    m_view.setTickerUnderlined(true);
}
