/*
 * Keeps a 24-bit bottom-up pixel buffer together with a bitmap-style header and two handle
 * numbers. Create empties the section, draws a surface handle and lets CreateDIB check the size,
 * allocate zeroed pixels and fill the header. LoadPictureBlt copies a QImage in, flipping rows and
 * storing blue, green, red. toImage reads the buffer back the other way. ClearUp, also run by the
 * destructor, returns to the empty state, where width, height and both handles are 0.
 */
#include "imaging/cdibsection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace {

std::uintptr_t nextHandle()
{
    // One process-wide atomic counter serves every section, so no two handles match; 0 comes back
    // only after the counter wraps, and callers treat it as failure.
    static std::atomic<std::uintptr_t> last{0};
    return ++last;
}

// Anything larger is refused rather than risking an overflowing size computation.
constexpr qint64 maxImageBytes = qint64(1) << 30;

} // namespace

cDIBSection::~cDIBSection()
{
    ClearUp();
}

int cDIBSection::BytesPerScanLine() const
{
    return bytesPerScanLine(m_header.biWidth);
}

void cDIBSection::CreateFromPicture(const QImage& picThis)
{
    if (!Create(picThis.width(), picThis.height()))
        return;
    // A width and height of -1 mean the section's own size, which here equals the picture's. A
    // null picture has width 0, so Create fails and the section stays empty.
    LoadPictureBlt(picThis, 0, 0, -1, -1, RasterOp::SrcCopy);
}

bool cDIBSection::Create(int lWidth, int lHeight)
{
    ClearUp();
    const SurfaceHandle surface = nextHandle();
    if (surface == 0)
        return false;
    DibHandle dib = 0;
    if (!CreateDIB(surface, lWidth, lHeight, dib))
        return false;
    m_hDC = surface;
    m_hDib = dib;
    return true;
}

bool cDIBSection::CreateDIB(SurfaceHandle lhDC, int lWidth, int lHeight, DibHandle& hDib)
{
    hDib = 0;
    if (lhDC == 0 || lWidth <= 0 || lHeight <= 0)
        return false;
    const qint64 size = qint64(bytesPerScanLine(lWidth)) * lHeight;
    // The width bound keeps 3 * width + 3 inside int. The byte bound caps one section at 1 GiB;
    // for example, width 5 pads 15 bytes to 16 per row, so height 4 needs 64 bytes.
    if (lWidth > std::numeric_limits<int>::max() / 3 - 1 || size > maxImageBytes)
        return false;
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[size_t(size)]);
    if (!bits)
        return false;
    std::memset(bits.get(), 0, size_t(size));

    // An uncompressed (0), single-plane, 24-bit header. The positive height marks the rows as
    // bottom-up.
    m_header = BitmapInfoHeader{};
    m_header.biSize = 40;
    m_header.biWidth = lWidth;
    m_header.biHeight = lHeight;
    m_header.biPlanes = 1;
    m_header.biBitCount = 24;
    m_header.biCompression = 0;
    m_header.biSizeImage = std::uint32_t(size);
    m_bits = std::move(bits);
    hDib = nextHandle();
    return hDib != 0;
}

void cDIBSection::LoadPictureBlt(const QImage& source, int lSrcLeft, int lSrcTop, int lSrcWidth,
                                 int lSrcHeight, RasterOp)
{
    if (!m_bits || source.isNull())
        return;
    const int width = lSrcWidth < 0 ? Width() : lSrcWidth;
    const int height = lSrcHeight < 0 ? Height() : lSrcHeight;
    // The source rectangle, clipped to both the picture and the section.
    const int x0 = std::max(0, -lSrcLeft);
    // Example: a source 100 wide, lSrcLeft 90 and a section 20 wide give x from 0 to 10, so source
    // columns 90..99 land in section columns 0..9. A negative lSrcLeft of -3 makes x0 3 and leaves
    // section columns 0..2 untouched.
    const int x1 = std::min({width, Width(), source.width() - lSrcLeft});
    const int y0 = std::max(0, -lSrcTop);
    const int y1 = std::min({height, Height(), source.height() - lSrcTop});
    if (x0 >= x1 || y0 >= y1)
        return;
    const int stride = BytesPerScanLine();
    auto sectionRow = [&](int y) { return m_bits.get() + qsizetype(Height() - 1 - y) * stride; };

    // Premultiplied pixels are the colour already laid over black.
    const QImage src = source.convertToFormat(
        source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = y0; y < y1; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(lSrcTop + y));
        std::uint8_t* row = sectionRow(y);
        for (int x = x0; x < x1; ++x) {
            const QRgb p = line[lSrcLeft + x];
            // Alpha is dropped and the bytes go out in blue, green, red order.
            row[3 * x] = std::uint8_t(qBlue(p));
            row[3 * x + 1] = std::uint8_t(qGreen(p));
            row[3 * x + 2] = std::uint8_t(qRed(p));
        }
    }
}

void cDIBSection::ClearUp()
{
    m_bits.reset();
    m_hDib = 0;
    m_hDC = 0;
    m_header = BitmapInfoHeader{};
}

QImage cDIBSection::toImage() const
{
    if (!m_bits)
        return {};
    // The result is opaque RGB32; rows are read from the bottom of memory upward to undo the flip.
    QImage image(Width(), Height(), QImage::Format_RGB32);
    const int stride = BytesPerScanLine();
    for (int y = 0; y < Height(); ++y) {
        const std::uint8_t* row = m_bits.get() + qsizetype(Height() - 1 - y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width(); ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return image;
}
