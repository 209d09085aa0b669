#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

// Field values of a device-independent bitmap header, in the header's own order.
struct BitmapInfoHeader
{
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: rows stored bottom-up
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// Opaque handles of the section and of its drawing surface; 0 means none.
using DibHandle = std::uintptr_t;
using SurfaceHandle = std::uintptr_t;

enum class RasterOp
{
    SrcCopy
};

// A 24-bit picture buffer in the classic bottom-up layout: H rows of
// BytesPerScanLine() bytes, the first row in memory being the picture's bottom
// line, each pixel three bytes blue, green, red. The window shape is cut from it.
//
// The drawing surface is only a handle here: the buffer itself is what others read
// and write, and pictures are copied in from QImage.
class cDIBSection
{
public:
    cDIBSection() = default;
    ~cDIBSection();
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Sizes the section to the picture and copies it in. Any QImage format is
    // accepted; translucent pixels are taken as drawn over black. A null picture
    // leaves the section empty.
    void CreateFromPicture(const QImage& picThis);
    // Empties the section, then makes a blank (black) lWidth x lHeight one.
    // False when no section of that size can be made.
    bool Create(int lWidth, int lHeight);
    // Fills the header and allocates the pixels for the surface lhDC.
    bool CreateDIB(SurfaceHandle lhDC, int lWidth, int lHeight, DibHandle& hDib);
    // Copies the rectangle of `source` starting at (lSrcLeft, lSrcTop) to the
    // section's (0, 0). A negative width or height means the section's own.
    void LoadPictureBlt(const QImage& source, int lSrcLeft = 0, int lSrcTop = 0, int lSrcWidth = -1,
                        int lSrcHeight = -1, RasterOp eRop = RasterOp::SrcCopy);
    void ClearUp();

    int Width() const { return m_header.biWidth; }
    int Height() const { return m_header.biHeight; }
    int BytesPerScanLine() const;
    std::uint8_t* DIBSectionBitsPtr() { return m_bits.get(); }
    const std::uint8_t* DIBSectionBitsPtr() const { return m_bits.get(); }
    DibHandle hDib() const { return m_hDib; }
    SurfaceHandle HDC() const { return m_hDC; }
    const BitmapInfoHeader& header() const { return m_header; }

    // The picture, top row first (for showing or checking what was copied in).
    QImage toImage() const;

    static int bytesPerScanLine(int width) { return (3 * width + 3) & ~3; }

private:
    BitmapInfoHeader m_header;
    std::unique_ptr<std::uint8_t[]> m_bits;
    DibHandle m_hDib = 0;
    SurfaceHandle m_hDC = 0;
};
