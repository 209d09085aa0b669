#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

class PopupView;

// The platform services of the popups: work area, pointer, foreign window
// rectangles, sound and the popup windows themselves. The twips helpers convert
// the pixel values with the screen's twips-per-pixel factors, ties to even.
class PopupDesktop
{
public:
    virtual ~PopupDesktop() = default;

    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;
    // Screen minus task bars and docks, in pixels, screen coordinates.
    virtual QRect workArea() const = 0;
    virtual QPoint cursorPos() const = 0;
    // Outer rectangle of another native window in pixels, if there is such a window.
    virtual std::optional<QRect> windowRect(std::int64_t handle) const = 0;
    // Starts playing a WAV file and returns at once; nothing for a missing file.
    virtual void playWav(const QString& path) = 0;
    // A new hidden popup window; the caller lets go of it with dispose().
    virtual PopupView* createPopupView() = 0;

    int workAreaRight() const;
    int workAreaBottom() const;
    // Outer height / width of a window in twips; the work area's bottom / right
    // edge for handle 0.
    int parentHeight(std::int64_t handle) const;
    int parentWidth(std::int64_t handle) const;
    // The pointer lies within the window's screen rectangle, all four edges included.
    bool cursorInWindow(const PopupView& window) const;

    int toTwipsX(int pixels) const;
    int toTwipsY(int pixels) const;
};
