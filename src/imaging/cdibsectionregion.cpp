#include "imaging/cdibsectionregion.h"

#include "imaging/cdibsection.h"
#include "imaging/windowshape.h"

cDIBSectionRegion::~cDIBSectionRegion()
{
    Destroy();
}

void cDIBSectionRegion::Create(const cDIBSection& cDib, std::uint32_t lTransColor)
{
    Destroy();

    const std::uint8_t transRed = lTransColor & 0xFF;
    const std::uint8_t transGreen = (lTransColor >> 8) & 0xFF;
    const std::uint8_t transBlue = (lTransColor >> 16) & 0xFF;

    const int width = cDib.Width();
    const int height = cDib.Height();
    const std::uint8_t* bits = cDib.DIBSectionBitsPtr();
    // Without pixels there is nothing to cut from; an empty outline would make the
    // window vanish, so the window keeps its plain rectangle instead.
    if (!bits || width <= 0 || height <= 0)
        return;

    ColumnRegion region(QRect(0, 0, width, height));

    // The pixels are read where they lie: memory row r starts at bits + r * stride,
    // and the picture's line y is memory row height - 1 - y.
    const qsizetype stride = cDib.BytesPerScanLine();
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

void cDIBSectionRegion::setApplied(ShapeableWindow* hwnd, bool bState)
{
    if (!hwnd)
        return;
    const qsizetype position = m_windows.indexOf(hwnd);
    if (bState) {
        if (position < 0)
            m_windows.append(hwnd);
        if (m_region) {
            if (!m_shape)
                m_shape = m_region->toQRegion();
            // The window keeps a copy of its own; ours stays ours.
            const QRegion own = *m_shape;
            hwnd->setShape(&own);
        } else {
            hwnd->setShape(nullptr);
        }
    } else {
        hwnd->setShape(nullptr);
        if (position >= 0)
            m_windows.removeAt(position);
    }
}

bool cDIBSectionRegion::Applied(ShapeableWindow* hwnd) const
{
    return hwnd && m_windows.contains(hwnd);
}

ShapeableWindow* cDIBSectionRegion::hWndForIndex(int lIndex) const
{
    if (lIndex < 1 || lIndex > m_windows.size())
        return nullptr;
    return m_windows.at(lIndex - 1);
}

void cDIBSectionRegion::Destroy()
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
