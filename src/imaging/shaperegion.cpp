#include "imaging/shaperegion.h"

#include "imaging/pixelbuffer.h"
#include "imaging/windowshape.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>

namespace {
// Qt's own route from the picture to a region: a mask bitmap of every pixel that
// is not the transparent colour, then a region from the bitmap (Qt's bands come
// straight from the bitmap's rows). Same pixels as the
// column runs (a test holds that on the default skin and on random pictures), in a
// fraction of the time. Bitmaps need the GUI application; without one the runs are
// scanned and converted instead.
std::optional<QRegion> bitmapOutline(const QImage& bottomUp, std::uint32_t colorRef)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const std::uint8_t red = colorRef & 0xFF;
    const std::uint8_t green = (colorRef >> 8) & 0xFF;
    const std::uint8_t blue = (colorRef >> 16) & 0xFF;
    const int width = bottomUp.width();
    const int height = bottomUp.height();
    // One bit a pixel, set where the window is; a set bit is colour1 (black), which
    // is what a region made from a bitmap covers.
    QImage mask(width, height, QImage::Format_MonoLSB);
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixel = bottomUp.constScanLine(height - 1 - y);
        std::uint8_t* bits = mask.scanLine(y);
        std::fill(bits, bits + mask.bytesPerLine(), std::uint8_t(0));
        for (int x = 0; x < width; ++x, pixel += 3)
            if (pixel[0] != blue || pixel[1] != green || pixel[2] != red)
                bits[x >> 3] |= std::uint8_t(1u << (x & 7));
    }
    return QRegion(QBitmap::fromImage(mask));
}
} // namespace

ShapeRegion::~ShapeRegion()
{
    destroy();
}

void ShapeRegion::create(const PixelBuffer& buffer, std::uint32_t transparentColour)
{
    destroy();

    const int width = buffer.width();
    const int height = buffer.height();
    const std::uint8_t* bits = buffer.bits();
    // Without pixels there is nothing to cut from; an empty outline would make the
    // window vanish, so the window keeps its plain rectangle instead.
    if (!bits || width <= 0 || height <= 0)
        return;

    m_transparent = transparentColour;
    // The section's rows as they lie in memory (bottom-up, blue-green-red), kept
    // for the column runs, which are built only when someone reads them.
    m_pixels = QImage(bits, width, height, buffer.bytesPerLine(), QImage::Format_BGR888).copy();
    m_shape = bitmapOutline(m_pixels, transparentColour);
    if (!m_shape)
        scan();
}

const ColumnRegion* ShapeRegion::region() const
{
    if (!m_region && !m_pixels.isNull())
        scan();
    return m_region ? &*m_region : nullptr;
}

void ShapeRegion::scan() const
{
    const std::uint8_t transRed = m_transparent & 0xFF;
    const std::uint8_t transGreen = (m_transparent >> 8) & 0xFF;
    const std::uint8_t transBlue = (m_transparent >> 16) & 0xFF;

    const int width = m_pixels.width();
    const int height = m_pixels.height();
    const std::uint8_t* bits = m_pixels.constBits();
    ColumnRegion region(QRect(0, 0, width, height));

    // The pixels are read where they lie: memory row r starts at bits + r * stride,
    // and the picture's line y is memory row height - 1 - y.
    const qsizetype stride = m_pixels.bytesPerLine();
    auto memoryRow = [bits, stride](int r) { return bits + r * stride; };

    for (int x = 0; x < width; ++x) {
        bool open = false;
        int start = 0;
        const int offset = 3 * x;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* pixel = memoryRow(height - 1 - y) + offset;
            const bool transparent =
                pixel[0] == transBlue && pixel[1] == transGreen && pixel[2] == transRed;
            if (transparent) {
                if (!open)
                    start = y;
                open = true;
            } else if (open) {
                region.xorRect(x, start, x + 1, y);
                open = false;
            }
        }
        if (open)
            region.xorRect(x, start, x + 1, height);
    }

    m_region = std::move(region);
}

void ShapeRegion::setApplied(ShapeableWindow* window, bool applied)
{
    if (!window)
        return;
    const qsizetype position = m_windows.indexOf(window);
    if (applied) {
        if (position < 0)
            m_windows.append(window);
        if (hasRegion()) {
            if (!m_shape)
                m_shape = region()->toQRegion();
            // The window keeps a copy of its own; ours stays ours.
            const QRegion own = *m_shape;
            window->setShape(&own);
        } else {
            window->setShape(nullptr);
        }
    } else {
        window->setShape(nullptr);
        if (position >= 0)
            m_windows.removeAt(position);
    }
}

bool ShapeRegion::isApplied(ShapeableWindow* window) const
{
    return window && m_windows.contains(window);
}

ShapeableWindow* ShapeRegion::appliedWindow(int index) const
{
    if (index < 1 || index > m_windows.size())
        return nullptr;
    return m_windows.at(index - 1);
}

void ShapeRegion::destroy()
{
    for (ShapeableWindow*& window : m_windows) {
        if (window)
            window->setShape(nullptr);
        window = nullptr;
    }
    m_windows.clear();
    m_region.reset();
    m_shape.reset();
    m_pixels = QImage();
}
