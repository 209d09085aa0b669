/*
 * Drives the window of one notification. CreatePopup builds a window from the owning collection's
 * settings and starts it collapsed; the collection then calls MoveTo and UpdateFade on every
 * refresh step, while the window's listener callbacks turn clicks and closing into requests to
 * this item and its collection. The window is held only while the item is shown: windowClosing
 * removes the item from the collection, drops the window and clears the parent, after which
 * CreatePopup can run again.
 */
#include "popups/popupmessage.h"

#include "popups/popupdesktop.h"
#include "popups/popupmath.h"
#include "popups/popupmessages.h"

PopUpMessage::PopUpMessage() = default;

PopUpMessage::~PopUpMessage()
{
    // The last reference went while shown: close the window at once.
    if (m_window)
        m_window->closeWindow();
}

void PopUpMessage::setValue(std::int32_t value)
{
    m_value = value;
    if (m_window)
        m_window->setProgressBarValue(value);
}

bool PopUpMessage::Disconnected() const
{
    return m_window && m_window->dragged();
}

std::int64_t PopUpMessage::WindowHandle() const
{
    return m_window ? m_window->handle() : 0;
}

void PopUpMessage::CreatePopup(PopUpMessages& parent)
{
    // These resets let a shown-again item slide in from zero.
    m_percent = 0;
    m_fullyShown = false;
    m_closeRequested = false;
    m_parent = &parent;

    if (m_window) {
        // Only reached through a direct call on a shown item; never leave a window
        // behind unowned.
        m_window->setListener(nullptr);
        m_window->closeWindow();
    }
    m_window.reset(parent.desktop().createPopupWindow());
    if (!m_window)
        return;
    PopupWindow& w = *m_window;
    w.setListener(this);
    if (parent.ParentHandle() != 0)
        w.setParentWindow(parent.ParentHandle());
    w.setDirection(parent.PopUpDirection());
    w.setOuterWidth(parent.MessageWidth());
    w.setOuterHeight(parent.MessageHeight());
    // The client size is read while the full outer size is set and before it collapses to zero, so
    // resizeControls lays the controls out for the full size.
    const int msgHeight = int(popupmath::roundHalfEven(w.clientHeight()));
    const int msgWidth = int(popupmath::roundHalfEven(w.clientWidth()));

    // The window collapses along its slide axis. For Up, the top is the anchor minus the outer
    // height, which is now zero.
    switch (parent.PopUpDirection()) {
    case PopUpMessages::Up:
        w.setOuterHeight(0);
        w.setLeft(parent.XPos());
        w.setTop(parent.YPos() - w.outerHeight());
        break;
    case PopUpMessages::Down:
        w.setOuterHeight(0);
        w.setLeft(parent.XPos());
        w.setTop(parent.YPos());
        break;
    case PopUpMessages::Left:
    case PopUpMessages::Right:
        w.setOuterWidth(0);
        w.setLeft(parent.XPos());
        w.setTop(parent.YPos());
        break;
    default:
        break;
    }

    w.setCaption(m_caption, m_foreColor);
    w.setMessage(m_message, m_foreColor, m_clickable);
    w.setBackColor(m_backColor);
    w.setLogo(m_logo);
    w.setBackground(m_background);
    w.setProgressBarVisible(m_progressBar);
    w.setProgressBarTag(m_progressBar ? QStringLiteral("True") : QStringLiteral("False"));
    w.resizeControls(msgHeight, msgWidth);
}

void PopUpMessage::MoveTo(int left, int top, int width, int height)
{
    if (!m_window)
        return;
    // On the first move the window is aligned, shown topmost without taking focus, and painted
    // before it is positioned.
    if (!m_window->isShown()) {
        m_window->alignHolder();
        m_window->showNoActivate();
        m_window->showTopMost();
        m_window->repaintNow();
    }
    m_window->moveTo(left, top, width, height);
}

void PopUpMessage::UpdateFade()
{
    // Translucency is only sent when the percent has changed; for example, 30 % gives 255 × 30 /
    // 100 = 76.5, which rounds to 76.
    if (m_percent == m_lastFadePercent)
        return;
    m_lastFadePercent = m_percent;
    if (m_window)
        m_window->setTranslucency(int(popupmath::percentOf(255, m_percent)));
}

void PopUpMessage::UnloadWindow()
{
    if (m_window)
        m_window->closeWindow();
}

void PopUpMessage::windowClick()
{
    // The strong reference keeps this item alive if a handler of the click signal drops the other
    // references to it.
    const auto keepAlive = weak_from_this().lock();
    if (m_clickable && m_parent)
        m_parent->RaiseClicked(*this);
    // Any click starts a graceful close, even on an item that is not clickable; only clickable
    // items report the click.
    ClosePopUp();
}

void PopUpMessage::windowCloseGracefully()
{
    ClosePopUp();
}

void PopUpMessage::windowClosing()
{
    if (!m_window)
        return;
    // Leaving the collection may drop the last reference to this item.
    const auto keepAlive = weak_from_this().lock();
    m_window->hideWindow();
    m_window->repaintNow();
    if (m_parent)
        m_parent->RemovePopup(*this);
    // The listener is detached before the window is released, so no later window callback reaches
    // this item.
    m_window->setListener(nullptr);
    m_window.reset();
    m_parent = nullptr;
}
