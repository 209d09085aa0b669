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
using BufferHandle = std::uintptr_t;
using SurfaceHandle = std::uintptr_t;

enum class RasterOp
{
    SrcCopy
};

// A 24-bit picture buffer in the classic bottom-up layout: H rows of
// bytesPerLine() bytes, the first row in memory being the picture's bottom
// line, each pixel three bytes blue, green, red. The window shape is cut from it.
//
// The drawing surface is only a handle here: the buffer itself is what others read
// and write, and pictures are copied in from QImage.
class PixelBuffer
{
public:
    PixelBuffer() = default;
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Sizes the section to the picture and copies it in. Any QImage format is
    // accepted; translucent pixels are taken as drawn over black. A null picture
    // leaves the section empty.
    void createFromPicture(const QImage& picture);
    // Empties the section, then makes a blank (black) width x height one.
    // False when no section of that size can be made.
    bool create(int width, int height);
    // Fills the header and allocates the pixels for the surface surface.
    bool createBuffer(SurfaceHandle surface, int width, int height, BufferHandle& dib);
    // Copies the rectangle of `source` starting at (left, top) to the
    // section's (0, 0). A negative width or height means the section's own.
    void copyFrom(const QImage& source, int left = 0, int top = 0, int width = -1, int height = -1,
                  RasterOp op = RasterOp::SrcCopy);
    void clear();

    int width() const { return m_header.biWidth; }
    int height() const { return m_header.biHeight; }
    int bytesPerLine() const;
    std::uint8_t* bits() { return m_bits.get(); }
    const std::uint8_t* bits() const { return m_bits.get(); }
    BufferHandle dib() const { return m_dib; }
    SurfaceHandle surface() const { return m_surface; }
    const BitmapInfoHeader& header() const { return m_header; }

    // The picture, top row first (for showing or checking what was copied in).
    QImage toImage() const;

    static int bytesPerLineFor(int width) { return (3 * width + 3) & ~3; }

private:
    BitmapInfoHeader m_header;
    std::unique_ptr<std::uint8_t[]> m_bits;
    BufferHandle m_dib = 0;
    SurfaceHandle m_surface = 0;
};
