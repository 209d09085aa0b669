/*
 * Keeps an ordered list of shown popups and drives their slide animation from one shared timer.
 * show creates a popup's window, lists it and starts the timer. Each tick runs refreshPopups,
 * which advances each popup's percent, lays the popups out one after another from the anchor along
 * the direction, and unloads finished ones. A closing popup calls removePopup, which drops its
 * entry and stops the timer once the list is empty. Because of that, every pass that can close
 * windows walks a copy of the list.
 */
#include "popups/popupstack.h"

#include "popups/popup.h"
#include "popups/popupdesktop.h"
#include "popups/popupmath.h"
#include "popups/popuptimer.h"

#include <algorithm>
#include <stdexcept>

PopupStack::PopupStack(PopupDesktop& desktop, const Clock& clock, TimerRegistry& timers,
                       QObject* parent)
    : QObject(parent), m_desktop(desktop), m_clock(clock), m_timers(timers)
{
    // 2500 equals the default m_messageWidth, so with the default Up direction the first popup's
    // right edge meets the work area's right edge and its bottom meets the work area bottom.
    m_xPos = m_desktop.workAreaRight() - 2500;
    m_yPos = m_desktop.workAreaBottom();
}

PopupStack::~PopupStack()
{
    // Each unloaded window removes its entry through removePopup, which already stops the timer
    // when the list empties; the check covers a timer still running after that.
    unloadAll();
    if (m_timer)
        stopRefresh();
}

QString PopupStack::keyFor(std::int64_t windowHandle)
{
    // For example, handle 1234 gives the key "1234K"; removePopup rebuilds the key the same way to
    // find the entry.
    return QString::number(windowHandle) + QLatin1Char('K');
}

void PopupStack::show(const std::shared_ptr<Popup>& popup)
{
    if (!popup)
        return;
    // A second show of a visible popup acts as a toggle: it asks the popup to close instead of
    // listing it twice.
    if (popup->isVisible()) {
        popup->closePopup();
        return;
    }
    popup->createPopup(*this);
    // Only a popup whose window actually appeared is listed and animated.
    if (!popup->isVisible())
        return; // no window could be made
    // Appended at the end: list order is stacking order, so the first entry sits at the anchor.
    m_popups.push_back({keyFor(popup->windowHandle()), popup});
    // startRefresh returns at once when a timer already runs, so one timer serves every popup.
    startRefresh();
}

std::shared_ptr<Popup> PopupStack::item(int index) const
{
    // Positions are 1-based: index 1 is m_popups[0], and both 0 and count()+1 throw.
    if (index < 1 || index > count())
        throw std::out_of_range("no popup at this position");
    return m_popups[std::size_t(index - 1)].popup;
}

std::shared_ptr<Popup> PopupStack::item(const QString& key) const
{
    // Linear search; the first entry with a matching key wins.
    for (const Entry& e : m_popups) {
        if (e.key == key)
            return e.popup;
    }
    throw std::out_of_range("no popup with this key");
}

void PopupStack::setScrollDelay(int value)
{
    // An unchanged value leaves a running timer untouched.
    if (value == m_scrollDelay)
        return;
    m_scrollDelay = value;
    // Only a running timer is restarted; otherwise the next startRefresh picks up the new value.
    if (m_timer) {
        stopRefresh();
        startRefresh();
    }
}

void PopupStack::removePopup(Popup& popup)
{
    const QString key = keyFor(popup.windowHandle());
    // Both key and object must match, so an entry for a different popup that reports the same
    // handle is left in place.
    const auto it = std::find_if(m_popups.begin(), m_popups.end(), [&](const Entry& e) {
        return e.key == key && e.popup.get() == &popup;
    });
    if (it == m_popups.end())
        return;
    // Keep the item alive until the list is consistent again.
    const std::shared_ptr<Popup> keep = it->popup;
    m_popups.erase(it);
    // When the last popup leaves, the timer is dropped; the next show creates a fresh one.
    if (m_popups.empty() && m_timer)
        stopRefresh();
}

void PopupStack::raiseClicked(Popup& popup)
{
    emit popupClicked(&popup);
}

void PopupStack::startRefresh()
{
    if (m_timer)
        return;
    // A new timer for each start; the registry holds only a weak reference, so resetting m_timer
    // ends it.
    m_timer = std::make_shared<PopupTimer>(m_timers);
    m_timer->onTick = [this] { onTimerTick(); };
    // Records the interval the running timer was started with; stopRefresh sets it back to 0.
    m_timerInterval = m_scrollDelay;
    m_timer->start(m_scrollDelay);
}

void PopupStack::stopRefresh()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // A tick in progress holds its own reference, so the timer (and the handler
    // running right now) lives until that tick returns; stopped, it ticks no more.
    m_timer.reset();
    m_timerInterval = 0;
}

void PopupStack::unloadAll()
{
    // Each window removes its item from the list while it closes.
    const std::vector<Entry> snapshot = m_popups;
    // The copied shared pointers keep every popup alive until the loop ends, even after its entry
    // is erased.
    for (const Entry& e : snapshot)
        e.popup->unloadWindow();
}

int PopupStack::capacity() const
{
    // Counts the whole popups that fit between the anchor and the edge the stack grows toward,
    // capped at count(). For example, Up with yPos 9000 and height 1900: 9000 % 1900 = 1400, (9000
    // - 1400) / 1900 = 4, so with six popups only four are placed.
    int space = 0;
    int unit = 0;
    switch (m_direction) {
    case Up:
        space = m_yPos;
        unit = m_messageHeight;
        break;
    case Down:
        space = m_desktop.parentHeight(m_parentHandle) - m_yPos;
        unit = m_messageHeight;
        break;
    case Left:
        space = m_xPos;
        unit = m_messageWidth;
        break;
    case Right:
        space = m_desktop.parentWidth(m_parentHandle) - m_xPos;
        unit = m_messageWidth;
        break;
    default:
        return 0;
    }
    if (unit == 0)
        return 0; // a zero-size popup: no limit, like a stack that never fills
    int result = (space - space % unit) / unit;
    return std::min(result, count());
}

// Moves one popup's percent by m_movementIndex per tick. A growing popup gains until it reaches
// 100 and is marked fully shown. A fully shown popup holds at 100 until showDelay has passed and
// then starts shrinking, and from then on it only shrinks. A popup asked to close shrinks toward
// 0.
void PopupStack::advance(Popup& p, std::uint32_t now)
{
    // Elapsed times are taken modulo 2^32, so they stay right when the tick count
    // wraps after 49.7 days (for spans below 24.8 days, which covers any delay).
    const auto elapsed = [&] { return double(std::uint32_t(now - p.shownAt())); };
    const double halfDelay = m_showDelay / 2.0;

    if (p.percent() == 100 && !p.closeRequested()) {
        const PopupView* w = p.window();
        if (w && m_desktop.cursorInWindow(*w)) {
            // While the pointer is over the window, shownAt is pulled forward so at least half the
            // delay remains. For example, with delay 3000 and 2000 ms elapsed, shownAt becomes now
            // - 1500, and the popup leaves 1500 ms after the pointer does.
            if (elapsed() > halfDelay)
                p.setShownAt(now - std::uint32_t(popupmath::roundHalfEven(halfDelay)));
        } else if (elapsed() > m_showDelay && !(p.progressBar() && p.value() < 100) &&
                   !p.sticky()) {
            // A popup with a progress bar below 100 or a sticky one stays at 100. Once below 100,
            // a fully shown popup falls to the last branch on later ticks and keeps shrinking.
            p.setPercent(p.percent() - m_movementIndex);
        }
    } else if (!p.fullyShown() && !p.closeRequested()) {
        // The sound plays once, on the first step out of 0.
        if (p.percent() == 0)
            m_desktop.playWav(p.wavFile());
        p.setPercent(p.percent() + m_movementIndex);
    } else if (p.percent() > 0) {
        p.setPercent(p.percent() - m_movementIndex);
    }

    if (!p.fullyShown() && !p.closeRequested()) {
        // The overshoot is clamped. With step 5 the popup reaches exactly 100 after 20 ticks; with
        // step 30 it goes 90, then 120, and is clamped to 100. Setting shownAt here starts the
        // hold.
        if (p.percent() >= 100) {
            p.setPercent(100);
            p.setFullyShown();
            p.setShownAt(now);
        }
    } else if (p.percent() < 0) {
        p.setPercent(0);
    }
}

void PopupStack::refreshPopups()
{
    const std::uint32_t now = m_clock.tickCount();
    const int cap = capacity();

    const bool vertical = m_direction == Up || m_direction == Down;
    // The twips-per-pixel ratios are rounded to whole twips, so snapped positions and sizes fall
    // on pixel boundaries; for example, snap(1000, 15) gives 990.
    const int tppY = int(popupmath::roundHalfEven(m_desktop.twipsPerPixelY()));
    const int tppX = int(popupmath::roundHalfEven(m_desktop.twipsPerPixelX()));
    // A step of 0 leaves the value as it is and avoids a modulo by zero.
    const auto snap = [](int value, int step) { return step > 0 ? value - value % step : value; };
    int pos = vertical ? snap(m_yPos, tppY) : snap(m_xPos, tppX);

    // Items leave the list while we walk it (a finished one closes its window,
    // which removes it); walk a copy and skip what has left meanwhile.
    const std::vector<Entry> snapshot = m_popups;
    const auto stillListed = [this](const Popup* p) {
        return std::any_of(m_popups.begin(), m_popups.end(),
                           [p](const Entry& e) { return e.popup.get() == p; });
    };

    int processed = 0;
    for (const Entry& entry : snapshot) {
        Popup& p = *entry.popup;
        // A popup that has left the list or is disconnected takes no space and does not count
        // toward capacity.
        if (!stillListed(&p) || p.disconnected())
            continue;
        ++processed;
        // The percent is advanced before the geometry is computed, so each tick places the new
        // state.
        advance(p, now);

        int left = 0, top = 0, width = 0, height = 0;
        switch (m_direction) {
        case Up:
        case Down: {
            const int h = int(popupmath::percentOf(m_messageHeight, p.percent()));
            height = snap(h, tppY);
            width = m_messageWidth;
            left = m_xPos;
            // Up grows upward: this popup's bottom is at pos and the next one stacks above it. A
            // shrinking popup has a smaller height, so the popups beyond it close the gap as it
            // slides out.
            top = m_direction == Up ? pos - height : pos;
            break;
        }
        case Left:
        case Right: {
            const int w = int(popupmath::percentOf(m_messageWidth, p.percent()));
            width = snap(w, tppX);
            height = m_messageHeight;
            left = m_direction == Left ? pos - width : pos;
            top = m_yPos;
            break;
        }
        default:
            // Unknown directions are not animated; the popup only runs its timing.
            break;
        }
        // m_direction is a plain int; any value outside 0..3 skips moveTo.
        if (m_direction >= Up && m_direction <= Right)
            p.moveTo(left, top, width, height);

        switch (m_direction) {
        case Up:
            pos -= height;
            break;
        case Down:
            pos += height;
            break;
        case Left:
            pos -= width;
            break;
        case Right:
            pos += width;
            break;
        default:
            break;
        }

        // A finished popup is unloaded after its last placement; its window closing removes its
        // entry, which is why the loop walks the snapshot.
        if (p.finished())
            p.unloadWindow();
        // processed is at least 1 here, so a capacity of 0 never matches and every popup is
        // placed.
        if (processed == cap)
            break;
    }

    if (m_allowFading) {
        // A fresh copy, since popups unloaded above have already left the list.
        const std::vector<Entry> still = m_popups;
        for (const Entry& e : still)
            e.popup->updateFade();
    }

    // A pass with nothing listed, or only disconnected popups, stops the timer.
    if (processed == 0)
        stopRefresh();
}
