/*
 * Gives a Popup its window and keeps that window in step with the item. createPopup builds and
 * lays out a hidden view from the owning PopupStack's settings. moveTo shows the view on the first
 * move and places it after that. updateFade and setValue pass on the animation and progress. The
 * listener callbacks turn clicks and closes into close requests or into leaving the stack. The
 * window pointer also serves as the visible flag, so each step checks it first.
 */
#include "popups/popup.h"

#include "popups/popupdesktop.h"
#include "popups/popupmath.h"
#include "popups/popupstack.h"

Popup::Popup() = default;

Popup::~Popup()
{
    // The last reference went while shown: close the window at once.
    if (m_window)
        m_window->closeWindow();
}

void Popup::setValue(std::int32_t value)
{
    m_value = value;
    if (m_window)
        m_window->setProgressBarValue(value);
}

bool Popup::disconnected() const
{
    return m_window && m_window->dragged();
}

std::int64_t Popup::windowHandle() const
{
    return m_window ? m_window->handle() : 0;
}

void Popup::createPopup(PopupStack& parent)
{
    // The animation state starts over on each show, so an item that has closed can be shown again
    // from zero.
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
    // If no view is returned, the call ends with no window and the item reads as not visible.
    m_window.reset(parent.desktop().createPopupView());
    if (!m_window)
        return;
    PopupView& w = *m_window;
    w.setListener(this);
    if (parent.parentHandle() != 0)
        w.setParentWindow(parent.parentHandle());
    w.setDirection(parent.direction());
    w.setOuterWidth(parent.messageWidth());
    w.setOuterHeight(parent.messageHeight());
    // The client size is read while the window still has its full outer size. The collapsed size
    // set below would give resizeControls nothing usable.
    const int msgHeight = int(popupmath::roundHalfEven(w.clientHeight()));
    const int msgWidth = int(popupmath::roundHalfEven(w.clientWidth()));

    switch (parent.direction()) {
    case PopupStack::Up:
        // Up and Down start collapsed to zero height, and Left and Right to zero width. The
        // refresh passes then grow that extent.
        w.setOuterHeight(0);
        w.setLeft(parent.xPos());
        w.setTop(parent.yPos() - w.outerHeight());
        break;
    case PopupStack::Down:
        w.setOuterHeight(0);
        w.setLeft(parent.xPos());
        w.setTop(parent.yPos());
        break;
    case PopupStack::Left:
    case PopupStack::Right:
        w.setOuterWidth(0);
        w.setLeft(parent.xPos());
        w.setTop(parent.yPos());
        break;
    default:
        break;
    }

    w.setCaption(m_caption, m_foreColor);
    w.setMessage(m_message, m_foreColor, m_clickable);
    w.setBackColor(m_backColor);
    w.setLogo(m_logo);
    w.setBackground(m_background);
    if (!m_closeUp.isNull())
        w.setClosePictures(m_closeUp, m_closeDown);
    w.setProgressBarVisible(m_progressBar);
    w.setProgressBarTag(m_progressBar ? QStringLiteral("True") : QStringLiteral("False"));
    w.resizeControls(msgHeight, msgWidth);
}

void Popup::moveTo(int left, int top, int width, int height)
{
    if (!m_window)
        return;
    // Only the first move shows the window, without taking focus and above other windows. Later
    // moves just place it.
    if (!m_window->isShown()) {
        m_window->alignHolder();
        m_window->showNoActivate();
        m_window->showTopMost();
        m_window->repaintNow();
    }
    m_window->moveTo(left, top, width, height);
}

void Popup::updateFade()
{
    if (m_percent == m_lastFadePercent)
        return;
    m_lastFadePercent = m_percent;
    if (m_window)
        m_window->setTranslucency(int(popupmath::percentOf(255, m_percent)));
}

void Popup::unloadWindow()
{
    if (m_window)
        m_window->closeWindow();
}

void Popup::windowClick()
{
    // This reference keeps the item alive through raiseClicked. Every click asks for a graceful
    // close, whether or not the item is clickable.
    const auto keepAlive = weak_from_this().lock();
    if (m_clickable && m_parent)
        m_parent->raiseClicked(*this);
    closePopup();
}

void Popup::windowCloseGracefully()
{
    closePopup();
}

void Popup::windowClosing()
{
    if (!m_window)
        return;
    // Leaving the collection may drop the last reference to this item.
    const auto keepAlive = weak_from_this().lock();
    m_window->hideWindow();
    m_window->repaintNow();
    if (m_parent)
        m_parent->removePopup(*this);
    // The listener is cleared before the view is released, so the view keeps no pointer to this
    // item. The null parent makes any later click only a close request.
    m_window->setListener(nullptr);
    m_window.reset();
    m_parent = nullptr;
}
