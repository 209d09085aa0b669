#include "panes/panefallbacks.h"

#include "base/browserpane.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {
const QString kBlank = QStringLiteral("about:blank");
const QString kOfflinePage = QStringLiteral("qrc:/panes/offline.html");

bool sameAddress(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QUrl(a, QUrl::TolerantMode) == QUrl(b, QUrl::TolerantMode);
}

QString colourOrEmpty(const QString& value)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return hex.match(value).hasMatch() ? value : QString();
}
} // namespace

PaneFallbacks::PaneFallbacks(PaneTimerFactory timers, QObject* parent)
    : QObject(parent), m_timers(std::move(timers))
{
}

PaneFallbacks::~PaneFallbacks() = default;

std::optional<QString> PaneFallbacks::fallbackAddress(PaneId id, const ServerBases& bases)
{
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
        return kBlank;
    case PaneId::Recommend:
        break;
    }
    return std::nullopt;
}

QString PaneFallbacks::offlineAddress(bool turkish, const QString& light, const QString& dark)
{
    return kOfflinePage + QStringLiteral("?lang=") +
           (turkish ? QStringLiteral("tr") : QStringLiteral("en")) + QStringLiteral("&light=") +
           colourOrEmpty(light) + QStringLiteral("&dark=") + colourOrEmpty(dark);
}

bool PaneFallbacks::isOfflinePage(const QString& url)
{
    return url == kOfflinePage || url.startsWith(kOfflinePage + QLatin1Char('?'));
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

    connect(pane, &BrowserPane::navigateError, this,
            [this, pane](const QString& url, bool serverAnswered) {
                onError(pane, url, serverAnswered);
            });
    connect(pane, &BrowserPane::navigateComplete2, this,
            [this, pane](const QString& url) { onComplete(pane, url); });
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
    w->unreachable.clear();
}

bool PaneFallbacks::retryPending(BrowserPane* pane) const
{
    const Watched* w = find(pane);
    return w && w->timer->isActive();
}

QString PaneFallbacks::unreachablePage(BrowserPane* pane) const
{
    const Watched* w = find(pane);
    return w ? w->unreachable : QString();
}

bool PaneFallbacks::isStandIn(const Watched& w, const QString& url) const
{
    if (sameAddress(url, w.unreachable))
        return false;
    return isOfflinePage(url) || sameAddress(url, w.fallback) || url == kBlank;
}

void PaneFallbacks::onError(BrowserPane* pane, const QString& url, bool serverAnswered)
{
    Watched* w = find(pane);
    if (!w)
        return;
    const QString failed = url.isEmpty() ? pane->locationUrl() : url;
    if (w->timer->isActive()) {
        // A retry is already waiting: a failure of what the pane shows meanwhile
        // changes nothing. Another page that could not be reached (someone sent
        // the pane there) is now the one to bring back.
        if (serverAnswered || w->unreachable.isEmpty() || isStandIn(*w, failed) ||
            sameAddress(failed, w->unreachable))
            return;
        w->timer->stop();
    }
    if (!serverAnswered) {
        onUnreachable(*w, failed);
        return;
    }
    // The server is there and answered with an error: its fallback page, and no
    // bringing back of a page the server itself refuses.
    w->unreachable.clear();
    ++w->failuresInRow;
    if (w->failuresInRow <= ImmediateFailures) {
        sendToFallback(*w);
        return;
    }
    w->locationAtFailure = pane->locationUrl();
    w->timer->start(w->nextDelayMs);
    w->nextDelayMs = std::min(w->nextDelayMs * 2, MaxDelayMs);
}

void PaneFallbacks::onUnreachable(Watched& w, const QString& url)
{
    if (isOfflinePage(url))
        return;
    const bool fallbackFailed = sameAddress(url, w.fallback);
    if (!fallbackFailed && !sameAddress(url, w.unreachable)) {
        // A page the pane was meant to show: its fallback first, as ever.
        w.unreachable = url;
        w.failuresInRow = 1;
        const QString shown = sendToFallback(w);
        // A blank fallback cannot fail: the wait for the server starts now.
        if (w.fallback == kBlank)
            waitThenRetry(w, shown);
        return;
    }
    // The fallback failed as well, or the page failed once more: the server is
    // not there. The pane says so and waits. A failed fallback with nothing
    // before it is itself the page to bring back.
    if (w.unreachable.isEmpty())
        w.unreachable = url;
    ++w.failuresInRow;
    QString shown;
    if (w.fallback != kBlank && m_offline) {
        shown = m_offline();
        if (w.pane)
            w.pane->navigate(shown);
    } else {
        shown = sendToFallback(w);
    }
    waitThenRetry(w, shown);
}

void PaneFallbacks::waitThenRetry(Watched& w, const QString& shown)
{
    w.locationAtFailure = shown;
    w.timer->start(w.nextDelayMs);
    w.nextDelayMs = std::min(w.nextDelayMs * 2, MaxDelayMs);
}

void PaneFallbacks::onComplete(BrowserPane* pane, const QString& url)
{
    Watched* w = find(pane);
    if (!w)
        return;
    // While the pane waits for its server, what it shows meanwhile does not end
    // the wait; the page itself, or any other the pane loads, does.
    if (!w->unreachable.isEmpty() && isStandIn(*w, url))
        return;
    w->timer->stop();
    w->failuresInRow = 0;
    w->nextDelayMs = FirstDelayMs;
    w->unreachable.clear();
}

void PaneFallbacks::retry(Watched& w)
{
    // Someone sent the pane elsewhere meanwhile without saying so: that page wins.
    if (w.pane && !sameAddress(w.pane->locationUrl(), w.locationAtFailure))
        return;
    if (!w.unreachable.isEmpty()) {
        if (w.pane)
            w.pane->navigate(w.unreachable);
        return;
    }
    sendToFallback(w);
}

QString PaneFallbacks::sendToFallback(Watched& w)
{
    if (w.pane)
        w.pane->navigate(w.fallback);
    return w.fallback;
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
