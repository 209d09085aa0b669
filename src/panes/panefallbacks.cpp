#include "panes/panefallbacks.h"

#include "panes/browserpane.h"

#include <algorithm>

PaneFallbacks::PaneFallbacks(PaneTimerFactory timers, QObject* parent)
    : QObject(parent), m_timers(std::move(timers))
{
}

PaneFallbacks::~PaneFallbacks() = default;

std::optional<QString> PaneFallbacks::fallbackAddress(PaneId id, const ServerBases& bases)
{
    const QString blank = QStringLiteral("about:blank");
    switch (id) {
    case PaneId::Banner:
        return bases.content + QStringLiteral("/hata728x90.asp");
    case PaneId::Menu:
        return bases.content + QStringLiteral("/hata_menu.asp");
    case PaneId::Player:
        return bases.content + QStringLiteral("/hata450x350.asp");
    case PaneId::Centre:
    case PaneId::News:
    case PaneId::Colour:
    case PaneId::Ticker:
        return blank;
    case PaneId::Recommend:
        break;
    }
    return std::nullopt;
}

void PaneFallbacks::watch(BrowserPane* pane, const QString& fallbackUrl)
{
    if (!pane)
        return;
    if (Watched* existing = find(pane)) {
        existing->fallback = fallbackUrl;
        return;
    }
    auto w = std::make_unique<Watched>();
    w->pane = pane;
    w->fallback = fallbackUrl;
    w->timer = m_timers();
    Watched* raw = w.get();
    w->timer->setTimeoutHandler([this, raw] { retry(*raw); });
    m_watched.emplace(pane, std::move(w));

    connect(pane, &BrowserPane::navigateError, this, [this, pane] { onError(pane); });
    connect(pane, &BrowserPane::navigateComplete2, this, [this, pane] { onComplete(pane); });
    connect(pane, &QObject::destroyed, this, [this, pane] { m_watched.erase(pane); });
}

void PaneFallbacks::watchMainPanes(const std::function<BrowserPane*(PaneId)>& paneOf,
                                   const ServerBases& bases)
{
    for (int i = 0; i < PaneCount; ++i) {
        const auto id = static_cast<PaneId>(i);
        if (const auto fallback = fallbackAddress(id, bases))
            watch(paneOf(id), *fallback);
    }
}

void PaneFallbacks::programNavigates(BrowserPane* pane)
{
    Watched* w = find(pane);
    if (!w)
        return;
    // The program's own page gets a fresh answer to its failure; the wait that
    // earlier failures built up stays until the pane loads something.
    w->timer->stop();
    w->failuresInRow = 0;
}

bool PaneFallbacks::retryPending(BrowserPane* pane) const
{
    const Watched* w = find(pane);
    return w && w->timer->isActive();
}

void PaneFallbacks::onError(BrowserPane* pane)
{
    Watched* w = find(pane);
    if (!w || w->timer->isActive())
        return; // a retry is already waiting: this failure changes nothing
    ++w->failuresInRow;
    if (w->failuresInRow <= ImmediateFailures) {
        sendToFallback(*w);
        return;
    }
    w->locationAtFailure = pane->locationUrl();
    w->timer->start(w->nextDelayMs);
    w->nextDelayMs = std::min(w->nextDelayMs * 2, MaxDelayMs);
}

void PaneFallbacks::onComplete(BrowserPane* pane)
{
    Watched* w = find(pane);
    if (!w)
        return;
    w->timer->stop();
    w->failuresInRow = 0;
    w->nextDelayMs = FirstDelayMs;
}

void PaneFallbacks::retry(Watched& w)
{
    // Someone sent the pane elsewhere meanwhile without saying so: that page wins.
    if (w.pane && w.pane->locationUrl() != w.locationAtFailure)
        return;
    sendToFallback(w);
}

void PaneFallbacks::sendToFallback(Watched& w)
{
    if (w.pane)
        w.pane->navigate(w.fallback);
}

PaneFallbacks::Watched* PaneFallbacks::find(BrowserPane* pane)
{
    const auto it = m_watched.find(pane);
    return it == m_watched.end() ? nullptr : it->second.get();
}

const PaneFallbacks::Watched* PaneFallbacks::find(BrowserPane* pane) const
{
    const auto it = m_watched.find(pane);
    return it == m_watched.end() ? nullptr : it->second.get();
}
