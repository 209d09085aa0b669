/*
 * Derives twips positions, twips sizes and a pointer test from the platform's pure virtual
 * queries.
 */
#include "popups/popupdesktop.h"

#include "popups/popupmath.h"
#include "popups/popupview.h"

int PopupDesktop::toTwipsX(int pixels) const
{
    // For example, 10 pixels at 15 twips per pixel gives 150. A product that falls halfway rounds
    // to the even neighbour.
    return int(popupmath::roundHalfEven(pixels * twipsPerPixelX()));
}

int PopupDesktop::toTwipsY(int pixels) const
{
    return int(popupmath::roundHalfEven(pixels * twipsPerPixelY()));
}

int PopupDesktop::workAreaRight() const
{
    const QRect area = workArea();
    // x + width is the edge just past the area: x 0 and width 1920 at 15 twips per pixel gives
    // 28800.
    return toTwipsX(area.x() + area.width());
}

int PopupDesktop::workAreaBottom() const
{
    const QRect area = workArea();
    return toTwipsY(area.y() + area.height());
}

int PopupDesktop::parentHeight(std::int64_t handle) const
{
    if (handle == 0)
        return workAreaBottom();
    const auto rect = windowRect(handle);
    // A handle with no window behind it gives 0.
    return rect ? toTwipsY(rect->height()) : 0;
}

int PopupDesktop::parentWidth(std::int64_t handle) const
{
    if (handle == 0)
        return workAreaRight();
    const auto rect = windowRect(handle);
    return rect ? toTwipsX(rect->width()) : 0;
}

bool PopupDesktop::cursorInWindow(const PopupView& window) const
{
    // Edges as the window system gives them: right = left + width, and a pointer
    // on that coordinate still counts as inside.
    const QRect r = window.screenRect();
    const QPoint p = cursorPos();
    return p.x() >= r.x() && p.x() <= r.x() + r.width() && p.y() >= r.y() &&
           p.y() <= r.y() + r.height();
}
