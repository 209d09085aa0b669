#pragma once

#include "base/panetimer.h"
#include "base/serverbases.h"
#include "panes/paneid.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class BrowserPane;

// Sends a pane whose navigation failed to its fallback page, and brings it back
// by itself once the server can be reached again.
//
// A page the server answered with an error gets the fallback page. A fallback
// page can fail too (a server that is down), and every failure raises the error
// again. So that this does not turn into a busy loop, the failures of one pane are
// counted until the pane next completes a navigation: the page's own failure and
// the first failure of its fallback are answered at once, every later one waits,
// 1 s the first time, twice as long each further time, at most 60 s.
//
// A page that could not be reached at all (no connection, server down) is the
// page the pane was meant to show: the pane goes to its fallback; when the
// fallback is a page of the same server and fails as well, the pane shows the
// program's own offline page instead of the engine's error page. Meanwhile the
// page meant to be shown is tried again, with the same growing waits, until it
// loads; any other page the pane completes ends the attempts.
//
// A navigation the program starts itself cancels a waiting retry, so a late
// retry never replaces the page the program has just asked for: whoever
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

    // The address of the offline page, built when it is shown (the skin's colours
    // and the program's language may have changed meanwhile).
    using OfflineAddress = std::function<QString()>;

    explicit PaneFallbacks(PaneTimerFactory timers, QObject* parent = nullptr);
    ~PaneFallbacks() override;

    // The fallback address of a main-window pane; std::nullopt for the panes whose
    // failures are not handled (recommendPane).
    static std::optional<QString> fallbackAddress(PaneId id, const ServerBases& bases);

    // The program's own offline page: says, in Turkish or English, that the
    // server cannot be reached and that the program keeps trying, in the skin's
    // light and dark colours ("RRGGBB"; anything else gives the stock colours).
    static QString offlineAddress(bool turkish, const QString& light, const QString& dark);
    static bool isOfflinePage(const QString& url);
    // Without it the offline page is never shown (the fallback is retried).
    void setOfflineAddress(OfflineAddress address) { m_offline = std::move(address); }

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
    // The page `pane` is meant to show while it could not be reached; empty when
    // the pane is not waiting for its server.
    QString unreachablePage(BrowserPane* pane) const;

private:
    struct Watched
    {
        QPointer<BrowserPane> pane;
        QString fallback;
        int failuresInRow = 0;
        int nextDelayMs = FirstDelayMs;
        QString locationAtFailure;
        // The page to bring back once the server answers again.
        QString unreachable;
        std::unique_ptr<PaneTimer> timer;
    };

    void onError(BrowserPane* pane, const QString& url, bool serverAnswered);
    void onComplete(BrowserPane* pane, const QString& url);
    void onUnreachable(Watched& w, const QString& url);
    // Both return the address the pane was sent to.
    QString sendToFallback(Watched& w);
    void waitThenRetry(Watched& w, const QString& shown);
    void retry(Watched& w);
    bool isStandIn(const Watched& w, const QString& url) const;
    Watched* find(BrowserPane* pane);
    const Watched* find(BrowserPane* pane) const;

    PaneTimerFactory m_timers;
    OfflineAddress m_offline;
    std::map<BrowserPane*, std::unique_ptr<Watched>> m_watched;
};
