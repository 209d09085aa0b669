/*
 * Converts the fake popup's twips geometry to pixels and gives the fake desktop its window lookup
 * and popup creation. Each new view gets a handle that no earlier view of that desktop has.
 */
#include "support/fakepopups.h"

#include "popups/popupmath.h"

FakePopupView::FakePopupView(const FakePopupDesktop& d, std::int64_t handle)
    : desktop(d), windowHandle(handle)
{
}

void FakePopupView::closeWindow()
{
    // The flag makes the listener hear windowClosing at most once, however often the window is
    // closed.
    if (closed)
        return;
    closed = true;
    if (listener)
        listener->windowClosing();
}

QRect FakePopupView::screenRect() const
{
    // Each twips value is divided by the desktop's factor for its axis, for example left 1500 at
    // 15 twips per pixel gives 100.
    const auto px = [](int twips, double tpp) {
        return int(popupmath::roundHalfEven(twips / tpp));
    };
    return {px(left, desktop.tppX), px(top, desktop.tppY), px(width, desktop.tppX),
            px(height, desktop.tppY)};
}

std::optional<QRect> FakePopupDesktop::windowRect(std::int64_t handle) const
{
    // The contains check is needed because value() would return an empty QRect for an unknown
    // handle, and callers must see nullopt instead.
    if (!foreignWindows.contains(handle))
        return std::nullopt;
    return foreignWindows.value(handle);
}

PopupView* FakePopupDesktop::createPopupView()
{
    // The desktop owns the view; the returned pointer stays valid for as long as the desktop
    // lives.
    windows.push_back(std::make_unique<FakePopupView>(*this, nextHandle));
    // Handles start at 0x400001 and step by 0x10, so the second view gets 0x400011.
    nextHandle += 0x10;
    return windows.back().get();
}
