#pragma once

#include "imaging/columnregion.h"

#include <QImage>
#include <QList>
#include <QRegion>

#include <cstdint>
#include <optional>

class PixelBuffer;
class ShapeableWindow;

// The outline of a picture: its rectangle minus every pixel of one colour, which
// can be given to windows as their shape. Windows are held by pointer and must
// outlive their place in the list (Destroy, or the object's end, touches them).
class ShapeRegion
{
public:
    ShapeRegion() = default;
    ~ShapeRegion();
    ShapeRegion(const ShapeRegion&) = delete;
    ShapeRegion& operator=(const ShapeRegion&) = delete;

    // Drops the previous region (taking it off every window), then builds the new
    // one. transparentColour is 0x00BBGGRR. A section without pixels gives no region.
    void create(const PixelBuffer& buffer, std::uint32_t transparentColour);

    // true: list the window (once) and give it the region; false: make the window
    // rectangular and unlist it.
    void setApplied(ShapeableWindow* window, bool applied);
    bool isApplied(ShapeableWindow* window) const;
    int appliedCount() const { return static_cast<int>(m_windows.size()); }
    // 1-based; nullptr outside 1..appliedCount().
    ShapeableWindow* appliedWindow(int index) const;
    void destroy();

    bool hasRegion() const { return !m_pixels.isNull(); }
    // The outline as column runs, scanned from the picture the first time it is
    // read (the window's own shape does not need them in a GUI application).
    const ColumnRegion* region() const;

private:
    void scan() const;

    // The picture's rows as the section held them, and its transparent colour.
    QImage m_pixels;
    std::uint32_t m_transparent = 0;
    mutable std::optional<ColumnRegion> m_region;
    // From Qt's bitmap route when create() runs in a GUI application, otherwise
    // built from m_region the first time a window needs it.
    std::optional<QRegion> m_shape;
    QList<ShapeableWindow*> m_windows;
};
