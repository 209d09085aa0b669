/*
 * Implements a 24-bit bottom-up pixel section: create and createBuffer size a zeroed buffer and
 * fill its header, copyFrom writes a clipped QImage rectangle into it as blue-green-red bytes with
 * the rows flipped, and toImage reads it back top row first. The surface and section handles are
 * only numbers from one shared counter, not resources. clear drops pixels, handles and header
 * together, and create always calls it first, so no earlier pixels survive a new create.
 * createFromPicture is create followed by a whole-picture copyFrom.
 */
#include "imaging/pixelbuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Hands out 1, 2, 3 and so on from one atomic counter shared by surfaces and sections; 0 comes
// back only on wrap-around, which callers treat as failure.
std::uintptr_t nextHandle()
{
    static std::atomic<std::uintptr_t> last{0};
    return ++last;
}

// Anything larger is refused rather than risking an overflowing size computation.
constexpr qint64 maxImageBytes = qint64(1) << 30;

} // namespace

PixelBuffer::~PixelBuffer()
{
    clear();
}

int PixelBuffer::bytesPerLine() const
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives (15 + 3) & ~3 = 16.
    return bytesPerLineFor(m_header.biWidth);
}

void PixelBuffer::createFromPicture(const QImage& picture)
{
    if (!create(picture.width(), picture.height()))
        return;
    copyFrom(picture, 0, 0, -1, -1, RasterOp::SrcCopy);
}

bool PixelBuffer::create(int width, int height)
{
    clear();
    const SurfaceHandle surface = nextHandle();
    if (surface == 0)
        return false;
    BufferHandle dib = 0;
    if (!createBuffer(surface, width, height, dib))
        return false;
    m_surface = surface;
    m_dib = dib;
    return true;
}

bool PixelBuffer::createBuffer(SurfaceHandle surface, int width, int height, BufferHandle& dib)
{
    dib = 0;
    if (surface == 0 || width <= 0 || height <= 0)
        return false;
    // Computed in 64 bits so the product cannot overflow int; width 1000 and height 500 give 3000
    // * 500 = 1,500,000 bytes.
    const qint64 size = qint64(bytesPerLineFor(width)) * height;
    // The width limit keeps 3 * width + 3 within int, and the byte limit keeps the size within
    // biSizeImage's 32 bits.
    if (width > std::numeric_limits<int>::max() / 3 - 1 || size > maxImageBytes)
        return false;
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[size_t(size)]);
    if (!bits)
        return false;
    // A fresh section is all black.
    std::memset(bits.get(), 0, size_t(size));

    m_header = BitmapInfoHeader{};
    m_header.biSize = 40;
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = 24;
    m_header.biCompression = 0;
    m_header.biSizeImage = std::uint32_t(size);
    m_bits = std::move(bits);
    dib = nextHandle();
    return dib != 0;
}

void PixelBuffer::copyFrom(const QImage& source, int left, int top, int requestedWidth,
                           int requestedHeight, RasterOp)
{
    if (!m_bits || source.isNull())
        return;
    // A negative width or height takes the section's own.
    const int copyWidth = requestedWidth < 0 ? width() : requestedWidth;
    const int copyHeight = requestedHeight < 0 ? height() : requestedHeight;
    // The source rectangle, clipped to both the picture and the section.
    const int x0 = std::max(0, -left);
    // x is the section column and left + x the source column; a section 100 wide with a source 80
    // wide and left = 10 gives x1 = min(100, 100, 70) = 70.
    const int x1 = std::min({copyWidth, width(), source.width() - left});
    const int y0 = std::max(0, -top);
    const int y1 = std::min({copyHeight, height(), source.height() - top});
    if (x0 >= x1 || y0 >= y1)
        return;
    const int stride = bytesPerLine();
    // Picture line y lies in memory row height - 1 - y.
    auto sectionRow = [&](int y) { return m_bits.get() + qsizetype(height() - 1 - y) * stride; };

    // Premultiplied pixels are the colour already laid over black.
    const QImage src = source.convertToFormat(
        source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = y0; y < y1; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(top + y));
        std::uint8_t* row = sectionRow(y);
        for (int x = x0; x < x1; ++x) {
            const QRgb p = line[left + x];
            // Stored blue, green, red; the premultiplied conversion has already laid any
            // translucency over black.
            row[3 * x] = std::uint8_t(qBlue(p));
            row[3 * x + 1] = std::uint8_t(qGreen(p));
            row[3 * x + 2] = std::uint8_t(qRed(p));
        }
    }
}

void PixelBuffer::clear()
{
    m_bits.reset();
    m_dib = 0;
    m_surface = 0;
    m_header = BitmapInfoHeader{};
}

QImage PixelBuffer::toImage() const
{
    if (!m_bits)
        return {};
    // RGB32 gives every pixel full alpha.
    QImage image(width(), height(), QImage::Format_RGB32);
    const int stride = bytesPerLine();
    for (int y = 0; y < height(); ++y) {
        const std::uint8_t* row = m_bits.get() + qsizetype(height() - 1 - y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width(); ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return image;
}
