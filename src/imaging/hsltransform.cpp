/*
 * Turns the hue and scales the saturation of colours in HSL space while keeping their lightness
 * and alpha. hslTurnColour handles one colour. recolourRect applies it over a rectangle of a
 * QImage through a per-call ColourMemo, or to the colour table alone when an indexed picture is
 * covered whole. RecolourSource reduces a picture once to a palette plus per-pixel indices.
 * recolourInto can then redraw it for any turn by converting only the palette entries and
 * gathering. When the picture has too many colours for that, it falls back to recolouring every
 * pixel.
 */
#include "imaging/hsltransform.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

float finiteOrZero(float value)
{
    // A NaN or infinite input counts as 0: no hue turn, or a saturation factor that greys the
    // colour.
    return std::isfinite(value) ? value : 0.0f;
}

int toByte(double unit)
{
    return std::clamp(static_cast<int>(std::lround(unit * 255.0)), 0, 255);
}

// A small direct-mapped memo of colour -> result. Skin pictures repeat a handful of
// colours, so almost every pixel is answered from here instead of by the
// floating-point conversion.
class ColourMemo
{
public:
    ColourMemo(float turn, float factor) : m_turn(turn), m_factor(factor)
    {
        m_keys.fill(0);
        m_values.fill(0);
        // Key 0 (transparent black) maps to itself, so an empty slot is never wrong.
    }

    QRgb operator()(QRgb colour)
    {
        // The slot is the top 12 bits of the 32-bit product. A collision overwrites the slot, so a
        // stale answer is never returned, only recomputed.
        const std::uint32_t slot = ((colour * 2654435761u) >> 20) & (kSlots - 1);
        if (m_keys[slot] != colour) {
            m_keys[slot] = colour;
            m_values[slot] = hslTurnColour(colour, m_turn, m_factor);
        }
        return m_values[slot];
    }

private:
    static constexpr std::uint32_t kSlots = 4096;
    float m_turn;
    float m_factor;
    std::array<QRgb, kSlots> m_keys;
    std::array<QRgb, kSlots> m_values;
};

QImage::Format workingFormat(const QImage& picture)
{
    // Pictures with alpha are worked on premultiplied; the rest as opaque RGB32.
    return picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

} // namespace

QRgb hslTurnColour(QRgb colour, float turnDegrees, float saturationFactor)
{
    const int r = qRed(colour);
    const int g = qGreen(colour);
    const int b = qBlue(colour);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    // Returning here also avoids dividing by mx - mn. The saturation denominator is 0 only when
    // lightness is 0 or 1, which needs mx == mn.
    if (mx == mn)
        return colour; // grey: no hue, no saturation to scale

    const double turn = finiteOrZero(turnDegrees);
    double factor = finiteOrZero(saturationFactor);
    // A negative factor is held at 0, which gives the grey of the same lightness.
    if (factor < 0.0)
        factor = 0.0;

    const double delta = (mx - mn) / 255.0;
    const double lightness = (mx + mn) / 510.0;
    // Example: pure red (255,0,0) gives delta 1, lightness 0.5, saturation 1 and hue 0.
    const double saturation = delta / (1.0 - std::fabs(2.0 * lightness - 1.0));

    double hue;
    if (mx == r)
        hue = 60.0 * (static_cast<double>(g - b) / (mx - mn));
    else if (mx == g)
        hue = 60.0 * (static_cast<double>(b - r) / (mx - mn)) + 120.0;
    else
        hue = 60.0 * (static_cast<double>(r - g) / (mx - mn)) + 240.0;

    // The turn is subtracted. Red turned by 90 gives fmod(-90, 360) = -90, which becomes 270
    // below.
    hue = std::fmod(hue - turn, 360.0);
    if (hue < 0.0)
        hue += 360.0;

    // Saturation cannot rise above 1, however large the factor.
    const double newSaturation = std::min(saturation * factor, 1.0);
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * newSaturation;
    const double sector = hue / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
    const double m = lightness - chroma / 2.0;

    double r1 = 0, g1 = 0, b1 = 0;
    // The % 6 folds a sector of 6, reached when a tiny negative hue plus 360 rounds to exactly
    // 360, back onto sector 0. Red turned by 90 has sector 4.5, x 0.5 and m 0, so it becomes
    // (128,0,255).
    switch (static_cast<int>(sector) % 6) {
    case 0:
        r1 = chroma;
        g1 = x;
        break;
    case 1:
        r1 = x;
        g1 = chroma;
        break;
    case 2:
        g1 = chroma;
        b1 = x;
        break;
    case 3:
        g1 = x;
        b1 = chroma;
        break;
    case 4:
        r1 = x;
        b1 = chroma;
        break;
    default:
        r1 = chroma;
        b1 = x;
        break;
    }
    // Only the colour channels change; the input's alpha is copied through as it was.
    return qRgba(toByte(r1 + m), toByte(g1 + m), toByte(b1 + m), qAlpha(colour));
}

void recolourRect(QImage& surface, const QRect& rect, float turnDegrees, float saturationFactor)
{
    // The rectangle is clipped to the picture first, so out-of-range parts are ignored.
    const QRect area = rect.intersected(surface.rect());
    if (area.isEmpty())
        return;

    const QImage::Format format = surface.format();
    // colorCount is non-zero only for palette formats. There, turning each table entry turns every
    // pixel that uses it.
    if (surface.colorCount() > 0 && area == surface.rect()) {
        // The whole of a palette picture: turning the palette turns every pixel.
        QList<QRgb> table = surface.colorTable();
        ColourMemo memo(turnDegrees, saturationFactor);
        for (QRgb& entry : table)
            entry = memo(entry);
        surface.setColorTable(table);
        return;
    }
    // Straight RGB32 and ARGB32 are edited in place. Premultiplied and other formats are first
    // converted to straight 32-bit colour, so the memo sees true hues.
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    // Part of a palette picture cannot be turned without new palette entries, so it
    // stays in 32 bits; other formats go back to what they were.
    const bool restore = !direct && surface.colorCount() == 0;
    if (!direct) {
        surface.convertTo(surface.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }

    // One memo serves the whole call. The loops include right() and bottom(), because a QRect's
    // right and bottom are its last pixel.
    ColourMemo memo(turnDegrees, saturationFactor);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(surface.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            line[x] = memo(line[x]);
    }

    if (restore)
        surface.convertTo(format);
}

RecolourSource::RecolourSource(const QImage& picture)
{
    if (picture.isNull())
        return;
    const QImage::Format format = workingFormat(picture);
    // m_original always holds the working-format copy. The palette paths use it only for size,
    // format and the fallback.
    m_original = picture.convertToFormat(format);
    const int width = picture.width();
    const int height = picture.height();
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    // The palette is padded with black to 256 entries, so any index byte resolves.
    if (picture.format() == QImage::Format_Indexed8) {
        // A palette picture brings its palette and indices along.
        m_palette.assign(256, qRgb(0, 0, 0));
        const QList<QRgb> table = picture.colorTable();
        std::copy_n(table.begin(), std::min<qsizetype>(table.size(), 256), m_palette.begin());
        m_index8.resize(pixels);
        // Only `width` bytes are taken from each padded scanline, so the index rows sit back to
        // back.
        for (int y = 0; y < height; ++y)
            std::copy_n(picture.constScanLine(y), width, m_index8.data() + std::size_t(y) * width);
        return;
    }

    // Collect the distinct colours; neighbours are mostly equal, so the last colour
    // is checked before the hash.
    QHash<QRgb, std::uint32_t> seen;
    std::vector<std::uint32_t> indices(pixels);
    // last and lastIndex let a run of equal pixels skip the hash lookup.
    QRgb last = 0;
    std::uint32_t lastIndex = 0;
    bool haveLast = false;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m_original.constScanLine(y));
        std::uint32_t* out = indices.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            if (!haveLast || pixel != last) {
                auto it = seen.constFind(pixel);
                if (it == seen.constEnd()) {
                    // Past 65536 distinct colours, both the palette and the indices are given up;
                    // an empty palette sends recolourInto down its per-pixel path.
                    if (m_palette.size() >= 65536) {
                        m_palette.clear(); // too colourful for a palette
                        return;
                    }
                    it = seen.insert(pixel, static_cast<std::uint32_t>(m_palette.size()));
                    // Entries are stored unpremultiplied so hslTurnColour sees real hues;
                    // recolourInto premultiplies them again.
                    m_palette.push_back(format == QImage::Format_RGB32 ? pixel
                                                                       : qUnpremultiply(pixel));
                }
                last = pixel;
                lastIndex = it.value();
                haveLast = true;
            }
            out[x] = lastIndex;
        }
    }
    // Up to 256 colours go to m_index8, more to m_index16. recolourInto picks whichever is
    // non-empty.
    if (m_palette.size() <= 256)
        m_index8.assign(indices.begin(), indices.end());
    else
        m_index16.assign(indices.begin(), indices.end());
}

namespace {

template <typename Index>
void gather(QImage& target, const std::vector<Index>& indices, const std::vector<QRgb>& lut)
{
    // The index list holds width entries per row, top row first, and each one is looked up in the
    // LUT.
    const int width = target.width();
    const QRgb* table = lut.data();
    for (int y = 0; y < target.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        const Index* in = indices.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = table[in[x]];
    }
}

} // namespace

void RecolourSource::recolourInto(QImage& target, float turnDegrees, float saturationFactor) const
{
    // A null source gives a null target.
    if (m_original.isNull()) {
        target = QImage();
        return;
    }
    // The target is rebuilt only when its size or format differs, so repeated calls reuse its
    // buffer; every pixel is written below.
    if (target.size() != m_original.size() || target.format() != m_original.format())
        target = QImage(m_original.size(), m_original.format());

    if (m_palette.empty()) {
        // No palette: copy the untouched pixels and turn them where they lie.
        for (int y = 0; y < m_original.height(); ++y)
            std::copy_n(m_original.constScanLine(y), m_original.bytesPerLine(), target.scanLine(y));
        // Premultiplied pixels are converted to straight ARGB32 before turning, then converted
        // back to the source format.
        QImage unpremultiplied = target.format() == QImage::Format_RGB32
                                     ? target
                                     : target.convertToFormat(QImage::Format_ARGB32);
        recolourRect(unpremultiplied, unpremultiplied.rect(), turnDegrees, saturationFactor);
        target = unpremultiplied.convertToFormat(m_original.format());
        return;
    }

    const bool premultiply = m_original.format() == QImage::Format_ARGB32_Premultiplied;
    std::vector<QRgb> lut(m_palette.size());
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const QRgb turned = hslTurnColour(m_palette[i], turnDegrees, saturationFactor);
        // RGB32 entries are forced opaque. Premultiplied output gets each turned entry
        // premultiplied again.
        lut[i] = premultiply ? qPremultiply(turned) : (turned | 0xff000000u);
    }
    // Only one index list is filled, so the non-empty one decides the index width.
    if (!m_index8.empty())
        gather(target, m_index8, lut);
    else
        gather(target, m_index16, lut);
}
