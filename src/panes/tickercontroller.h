#pragma once

#include "base/panetimer.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class BrowserPane;
class ExternalBrowser;
class TickerView;

// The one-line ticker under the player. The ticker page speaks through its
// status text ("msg" + message + "url" + link) and its title ("color" + r,g,b).
//
// The caption is typed one character every 2 ms on a timer, so the window stays
// responsive while it grows; a new message drops the one being typed and starts
// over from an empty caption. The link is taken when the message arrives, so a
// click during typing opens the link of the text being typed.
//
// A status text that starts with "msg" but has no "url" shows everything after
// "msg" and leaves no link.
//
// Wiring in the main window: construct it with the pane `tickerPane` (it connects
// the status and title signals itself); the label's click calls onLabelClick()
// and its mouse-move calls onLabelMouseMove().
class TickerController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TickerController)

public:
    static constexpr int StepMs = 2;

    // `view` and `browser` must outlive this object; `ticker` may be null.
    TickerController(BrowserPane* ticker, TickerView& view, ExternalBrowser& browser,
                     PaneTimerFactory timers, QObject* parent = nullptr);
    ~TickerController() override;

    struct Message
    {
        QString text;
        QString link;
    };
    // What a status text means; std::nullopt when it is not a message.
    static std::optional<Message> parseStatus(const QString& status);
    // What a title means; std::nullopt when it leaves the colour as it is.
    static std::optional<QColor> parseColour(const QString& title);

    void onStatusText(const QString& status);
    void onTitle(const QString& title);
    void onLabelClick();
    void onLabelMouseMove();

    const QString& tickerLink() const { return m_link; }
    const QString& caption() const { return m_caption; }
    bool isTyping() const { return m_timer->isActive(); }

private:
    void typeNext();

    QPointer<BrowserPane> m_ticker;
    TickerView& m_view;
    ExternalBrowser& m_browser;
    std::unique_ptr<PaneTimer> m_timer;
    QString m_link;
    QString m_caption;
    QString m_typing;           // the message being typed
    qsizetype m_steps = 0;      // steps taken of the current message
    qsizetype m_totalSteps = 0; // one per character of the whole status text
    bool m_underlined = false;
};
