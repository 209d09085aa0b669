#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

// Hue-saturation-lightness recolouring of skin pictures.
//
// Every pixel's hue is turned back by an angle (new hue = old hue - turn, modulo
// 360 degrees), its saturation is multiplied by a factor and held within 0..1, and
// its lightness ((max + min) / 2 of red, green and blue) and alpha are kept. Greys,
// black and white have no hue and no saturation, so they come out as they went in.

// One colour through the transform. Alpha is carried over untouched; the colour is
// taken as not premultiplied. A turn or factor that is not a finite number counts
// as 0.
QRgb hslTurnColour(QRgb colour, float turnDegrees, float saturationFactor);

// Rewrites the pixels of `rect` (clipped to the picture) in place. Pictures in the
// 32-bit RGB and ARGB formats are worked on directly. A palette picture has its
// palette turned when the whole picture is asked for; for a part of it the picture
// becomes 32-bit, since the new colours need not be in the palette. Any other
// format is converted to 32 bits and back.
void recolourRect(QImage& surface, const QRect& rect, float turnDegrees, float saturationFactor);

// A picture prepared once for many recolourings. Skin pictures carry few distinct
// colours (a GIF at most 256), so the picture is kept as an index into its own
// palette: a pass then transforms only the palette and writes each pixel with one
// table look-up. Pictures with too many colours for that (over 65536) fall back
// to a copy and the in-place transform.
class RecolourSource
{
public:
    explicit RecolourSource(const QImage& picture);

    // The untouched picture, in the format `recolourInto` writes.
    const QImage& original() const { return m_original; }
    // Number of distinct colours, 0 when the picture is kept without a palette.
    int paletteSize() const { return static_cast<int>(m_palette.size()); }

    // Same as copying the untouched picture into `target` and running recolourRect over
    // all of it. `target` is (re)allocated when its size or format does not match.
    void recolourInto(QImage& target, float turnDegrees, float saturationFactor) const;

private:
    QImage m_original;
    std::vector<QRgb> m_palette;          // not premultiplied
    std::vector<std::uint8_t> m_index8;   // used when the palette has <= 256 entries
    std::vector<std::uint16_t> m_index16; // used when it has <= 65536
};
