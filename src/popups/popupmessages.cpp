/*
 * Keeps the list of shown popups with their keys and runs the slide animation. Show builds an
 * item's window, appends the item and starts a refresh timer. On each tick, RefreshPopups moves
 * every listed item through slide-in, hold and slide-out, places it next to the one before along
 * the direction, and unloads finished items; their closing windows remove them through
 * RemovePopup. The timer stops when the list empties or when a pass finds no item to animate.
 */
#include "popups/popupmessages.h"

#include "popups/apitimer.h"
#include "popups/popupdesktop.h"
#include "popups/popupmath.h"
#include "popups/popupmessage.h"

#include <algorithm>
#include <stdexcept>

PopUpMessages::PopUpMessages(PopupDesktop& desktop, const Clock& clock, modTimers& timers,
                             QObject* parent)
    : QObject(parent), m_desktop(desktop), m_clock(clock), m_timers(timers)
{
    // The x anchor sits 2500 twips, the default message width, left of the work area's right edge.
    m_xPos = m_desktop.WorkAreaRight() - 2500;
    m_yPos = m_desktop.WorkAreaBottom();
}

PopUpMessages::~PopUpMessages()
{
    UnloadAll();
    if (mobjTimer)
        StopRefresh();
}

QString PopUpMessages::keyFor(std::int64_t windowHandle)
{
    // Example: handle 1234 gives the key "1234K".
    return QString::number(windowHandle) + QLatin1Char('K');
}

void PopUpMessages::Show(const std::shared_ptr<PopUpMessage>& popUp)
{
    if (!popUp)
        return;
    // Calling Show on a visible item works as a toggle: it starts that item's slide-out.
    if (popUp->Visible()) {
        popUp->ClosePopUp();
        return;
    }
    popUp->CreatePopup(*this);
    if (!popUp->Visible())
        return; // no window could be made
    mcolPopups.push_back({keyFor(popUp->WindowHandle()), popUp});
    StartRefresh();
}

std::shared_ptr<PopUpMessage> PopUpMessages::Item(int index) const
{
    // Positions are 1-based, so 0 and Count() + 1 both throw.
    if (index < 1 || index > Count())
        throw std::out_of_range("no popup at this position");
    return mcolPopups[std::size_t(index - 1)].popUp;
}

std::shared_ptr<PopUpMessage> PopUpMessages::Item(const QString& key) const
{
    for (const Entry& e : mcolPopups) {
        if (e.key == key)
            return e.popUp;
    }
    throw std::out_of_range("no popup with this key");
}

void PopUpMessages::setScrollDelay(int value)
{
    if (value == m_scrollDelay)
        return;
    m_scrollDelay = value;
    // Only a running timer is restarted, so that it picks up the new interval; otherwise the next
    // StartRefresh uses it.
    if (mobjTimer) {
        StopRefresh();
        StartRefresh();
    }
}

void PopUpMessages::RemovePopup(PopUpMessage& popUp)
{
    const QString key = keyFor(popUp.WindowHandle());
    // An entry matches only if both the key and the item itself match.
    const auto it = std::find_if(mcolPopups.begin(), mcolPopups.end(), [&](const Entry& e) {
        return e.key == key && e.popUp.get() == &popUp;
    });
    if (it == mcolPopups.end())
        return;
    // Keep the item alive until the list is consistent again.
    const std::shared_ptr<PopUpMessage> keep = it->popUp;
    mcolPopups.erase(it);
    // Once the last item has gone, the timer stops until the next Show.
    if (mcolPopups.empty() && mobjTimer)
        StopRefresh();
}

void PopUpMessages::RaiseClicked(PopUpMessage& popUp)
{
    emit PopupMessageClicked(&popUp);
}

void PopUpMessages::StartRefresh()
{
    // At most one timer exists at a time.
    if (mobjTimer)
        return;
    mobjTimer = std::make_shared<APITimer>(m_timers);
    // The handler captures this; the destructor calls StopRefresh, which resets the timer.
    mobjTimer->Refresh = [this] { mobjTimer_Refresh(); };
    m_timerInterval = m_scrollDelay;
    mobjTimer->StartTimer(m_scrollDelay);
}

void PopUpMessages::StopRefresh()
{
    if (!mobjTimer)
        return;
    mobjTimer->StopTimer();
    // A tick in progress holds its own reference, so the timer (and the handler
    // running right now) lives until that tick returns; stopped, it ticks no more.
    mobjTimer.reset();
    m_timerInterval = 0;
}

void PopUpMessages::UnloadAll()
{
    // Each window removes its item from the list while it closes.
    const std::vector<Entry> snapshot = mcolPopups;
    for (const Entry& e : snapshot)
        e.popUp->UnloadWindow();
}

// Counts how many full-size popups fit between the anchor and the edge in the slide direction,
// capped at Count(). Example: Up with yPos 9000 and height 1900 gives (9000 - 1400) / 1900 = 4.
int PopUpMessages::capacity() const
{
    int space = 0;
    int unit = 0;
    switch (m_direction) {
    case Up:
        space = m_yPos;
        unit = m_messageHeight;
        break;
    case Down:
        space = m_desktop.ParentHeight(m_parentHandle) - m_yPos;
        unit = m_messageHeight;
        break;
    case Left:
        space = m_xPos;
        unit = m_messageWidth;
        break;
    case Right:
        space = m_desktop.ParentWidth(m_parentHandle) - m_xPos;
        unit = m_messageWidth;
        break;
    default:
        return 0;
    }
    if (unit == 0)
        return 0; // a zero-size popup: no limit, like a stack that never fills
    int result = (space - space % unit) / unit;
    return std::min(result, Count());
}

void PopUpMessages::advance(PopUpMessage& p, std::uint32_t now)
{
    // Elapsed times are taken modulo 2^32, so they stay right when the tick count
    // wraps after 49.7 days (for spans below 24.8 days, which covers any delay).
    const auto elapsed = [&] { return double(std::uint32_t(now - p.ShownAt())); };
    // Example: a show delay of 3000 ms gives a halfDelay of 1500 ms.
    const double halfDelay = m_showDelay / 2.0;

    // A fully shown item is held in place. While the cursor is over its window, ShownAt is moved
    // so that at most half the delay has elapsed: with a 3000 ms delay, the item stays 1500 ms
    // after the cursor leaves. Once the full delay has passed, it slides out unless it is sticky
    // or its progress bar is below 100.
    if (p.Percent() == 100 && !p.CloseRequested()) {
        const PopupWindow* w = p.window();
        if (w && m_desktop.CursorInWindow(*w)) {
            if (elapsed() > halfDelay)
                p.setShownAt(now - std::uint32_t(popupmath::roundHalfEven(halfDelay)));
        } else if (elapsed() > m_showDelay && !(p.ProgressBar() && p.Value() < 100) &&
                   !p.Sticky()) {
            p.setPercent(p.Percent() - m_movementIndex);
        }
    } else if (!p.FullyShown() && !p.CloseRequested()) {
        // The sound plays only on the first slide-in step, while the percent is still 0.
        if (p.Percent() == 0)
            m_desktop.PlayWav(p.WavFile());
        p.setPercent(p.Percent() + m_movementIndex);
    } else if (p.Percent() > 0) {
        p.setPercent(p.Percent() - m_movementIndex);
    }

    // Slide-in stops at exactly 100 and records when the hold begins. With a step of 30, the
    // percent goes 0, 30, 60, 90, then 120 is clamped to 100. Slide-out is clamped at 0, which
    // makes Finished() true.
    if (!p.FullyShown() && !p.CloseRequested()) {
        if (p.Percent() >= 100) {
            p.setPercent(100);
            p.setFullyShown();
            p.setShownAt(now);
        }
    } else if (p.Percent() < 0) {
        p.setPercent(0);
    }
}

void PopUpMessages::RefreshPopups()
{
    const std::uint32_t now = m_clock.tickCount();
    const int cap = capacity();

    const bool vertical = m_direction == Up || m_direction == Down;
    // Twips per pixel are rounded to whole numbers, so that lengths snap to whole pixels.
    const int tppY = int(popupmath::roundHalfEven(m_desktop.twipsPerPixelY()));
    const int tppX = int(popupmath::roundHalfEven(m_desktop.twipsPerPixelX()));
    // snap rounds down to a multiple of the step; for example, 1583 with step 15 gives 1575.
    const auto snap = [](int value, int step) { return step > 0 ? value - value % step : value; };
    // pos starts at the anchor and moves by each popup's length, so each popup stacks beyond the
    // one before it.
    int pos = vertical ? snap(m_yPos, tppY) : snap(m_xPos, tppX);

    // Items leave the list while we walk it (a finished one closes its window,
    // which removes it); walk a copy and skip what has left meanwhile.
    const std::vector<Entry> snapshot = mcolPopups;
    const auto stillListed = [this](const PopUpMessage* p) {
        return std::any_of(mcolPopups.begin(), mcolPopups.end(),
                           [p](const Entry& e) { return e.popUp.get() == p; });
    };

    int processed = 0;
    for (const Entry& entry : snapshot) {
        PopUpMessage& p = *entry.popUp;
        if (!stillListed(&p) || p.Disconnected())
            continue;
        ++processed;
        advance(p, now);

        int left = 0, top = 0, width = 0, height = 0;
        switch (m_direction) {
        case Up:
        case Down: {
            // Example: height 1900 at 30 % gives 570, which is already a multiple of 15.
            const int h = int(popupmath::percentOf(m_messageHeight, p.Percent()));
            height = snap(h, tppY);
            width = m_messageWidth;
            left = m_xPos;
            top = m_direction == Up ? pos - height : pos;
            break;
        }
        case Left:
        case Right: {
            const int w = int(popupmath::percentOf(m_messageWidth, p.Percent()));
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
        if (m_direction >= Up && m_direction <= Right)
            p.MoveTo(left, top, width, height);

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

        // A finished item is still moved once in this pass; unloading then closes its window,
        // which removes the item from the list.
        if (p.Finished())
            p.UnloadWindow();
        // When the capacity is reached, the items beyond it are neither advanced nor moved in this
        // pass, so they wait until there is room.
        if (processed == cap)
            break;
    }

    // Fading is applied to every listed item, including those beyond the capacity.
    if (m_allowFading) {
        const std::vector<Entry> still = mcolPopups;
        for (const Entry& e : still)
            e.popUp->UpdateFade();
    }

    // The timer also stops when every listed item has been dragged away, since dragged items are
    // skipped.
    if (processed == 0)
        StopRefresh();
}
