#include "imaging/shaperegion.h"

#include "imaging/pixelbuffer.h"
#include "imaging/windowshape.h"

ShapeRegion::~ShapeRegion()
{
    destroy();
}

void ShapeRegion::create(const PixelBuffer& buffer, std::uint32_t transparentColour)
{
    destroy();

    const std::uint8_t transRed = transparentColour & 0xFF;
    const std::uint8_t transGreen = (transparentColour >> 8) & 0xFF;
    const std::uint8_t transBlue = (transparentColour >> 16) & 0xFF;

    const int width = buffer.width();
    const int height = buffer.height();
    const std::uint8_t* bits = buffer.bits();
    // Without pixels there is nothing to cut from; an empty outline would make the
    // window vanish, so the window keeps its plain rectangle instead.
    if (!bits || width <= 0 || height <= 0)
        return;

    ColumnRegion region(QRect(0, 0, width, height));

    // The pixels are read where they lie: memory row r starts at bits + r * stride,
    // and the picture's line y is memory row height - 1 - y.
    const qsizetype stride = buffer.bytesPerLine();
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
        if (m_region) {
            if (!m_shape)
                m_shape = m_region->toQRegion();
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
}
