#pragma once

#include "base/serverbases.h"
#include "panes/paneid.h"
#include "panes/panetimer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class BrowserPane;

// Sends a pane whose navigation failed to its fallback page.
//
// A fallback page can fail too (an offline computer, a server that is down), and
// every failure raises the error again. So that this does not turn into a busy
// loop, the failures of one pane are counted until the pane next completes a
// navigation: the page's own failure and the first failure of its fallback are
// answered at once, every later one waits, 1 s the first time, twice as long each
// further time, at most 60 s. Any completed navigation of the pane resets the
// wait. A navigation the program starts itself cancels a waiting retry, so a
// late retry never replaces the page the program has just asked for: whoever
// navigates a watched pane calls programNavigates(pane) first. As a second
// guard, a waiting retry is dropped when the pane's address has changed since
// the failure it answers.
class PaneFallbacks final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaneFallbacks)

public:
    static constexpr int FirstDelayMs = 1000;
    static constexpr int MaxDelayMs = 60000;
    // Failures in a row answered without waiting.
    static constexpr int ImmediateFailures = 2;

    explicit PaneFallbacks(PaneTimerFactory timers, QObject* parent = nullptr);
    ~PaneFallbacks() override;

    // The fallback address of a main-window pane; std::nullopt for the panes whose
    // failures are not handled (recommendPane).
    static std::optional<QString> fallbackAddress(PaneId id, const ServerBases& bases);

    // Handles the navigation errors of `pane` from now on. Watching a pane again
    // replaces its fallback.
    void watch(BrowserPane* pane, const QString& fallbackUrl);
    // Watches every main-window pane that has a fallback; null panes are skipped.
    void watchMainPanes(const std::function<BrowserPane*(PaneId)>& paneOf,
                        const ServerBases& bases);

    // The program is about to send `pane` to a page of its own choice.
    void programNavigates(BrowserPane* pane);

    // Whether a delayed retry of `pane` is waiting (for tests and diagnostics).
    bool retryPending(BrowserPane* pane) const;

private:
    struct Watched
    {
        QPointer<BrowserPane> pane;
        QString fallback;
        int failuresInRow = 0;
        int nextDelayMs = FirstDelayMs;
        QString locationAtFailure;
        std::unique_ptr<PaneTimer> timer;
    };

    void onError(BrowserPane* pane);
    void onComplete(BrowserPane* pane);
    void sendToFallback(Watched& w);
    void retry(Watched& w);
    Watched* find(BrowserPane* pane);
    const Watched* find(BrowserPane* pane) const;

    PaneTimerFactory m_timers;
    std::map<BrowserPane*, std::unique_ptr<Watched>> m_watched;
};
