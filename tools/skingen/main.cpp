// Draws the default skin "mavi": the main window background and the caption and
// theme-arrow buttons, as PNG files that make_skin.sh turns into GIFs, plus the
// intended outline as a mask. "verify" checks the converted GIFs against it.
//
// The themes turn the hue of the background and caption buttons, so everything that
// is recoloured is drawn in one blue (hue 218) at different lightness and
// saturation, with white and grey highlights. The theme arrows are not recoloured
// and are therefore neutral grey, on a grey pill of the background.

#include "imaging/pixelbuffer.h"
#include "imaging/shaperegion.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kWidth = 842;
constexpr int kHeight = 631;
constexpr double kHue = 218.0 / 360.0;

QColor blue(double saturation, double lightness, double alpha = 1.0)
{
    return QColor::fromHslF(float(kHue), float(saturation), float(lightness), float(alpha));
}

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

const QColor kEdge = blue(0.55, 0.11);
const QColor kWell = blue(0.50, 0.10);
const QColor kPillGrey(44, 44, 44);

// Where the controls of the main window sit.
const QRect kCaptionButtons[3] = {{741, 11, 19, 19}, {763, 11, 19, 19}, {785, 11, 19, 19}};
const QRect kArrowLeft(723, 40, 14, 14);
const QRect kArrowRight(782, 40, 14, 14);
const QRect kArrowPill(717, 35, 84, 24);

QString logoFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const char* f : {"URW Gothic", "Nimbus Sans", "DejaVu Sans"})
        if (families.contains(QString::fromLatin1(f)))
            return QString::fromLatin1(f);
    return QStringLiteral("Sans");
}

QPainterPath outline()
{
    // A body with rounded corners; on top a tall tab for the title on the left and
    // one for the caption buttons on the right, with a lower saddle between them.
    const double l = 12, r = 827, t = 0, b = 627, rad = 22, saddle = 26;
    QPainterPath p;
    p.moveTo(l + rad, t);
    p.lineTo(392, t);
    p.cubicTo(430, t, 440, saddle, 478, saddle);
    p.lineTo(640, saddle);
    p.cubicTo(678, saddle, 688, t, 726, t);
    p.lineTo(r - rad, t);
    p.arcTo(r - 2 * rad, t, 2 * rad, 2 * rad, 90, -90);
    p.lineTo(r, b - rad);
    p.arcTo(r - 2 * rad, b - 2 * rad, 2 * rad, 2 * rad, 0, -90);
    // A shallow foot under the middle of the bottom edge.
    p.lineTo(560, b);
    p.cubicTo(530, b, 520, b - 6, 490, b - 6);
    p.lineTo(352, b - 6);
    p.cubicTo(322, b - 6, 312, b, 282, b);
    p.lineTo(l + rad, b);
    p.arcTo(l, b - 2 * rad, 2 * rad, 2 * rad, 270, -90);
    p.lineTo(l, t + rad);
    p.arcTo(l, t, 2 * rad, 2 * rad, 180, -90);
    p.closeSubpath();
    return p;
}

// Inside = coverage of at least one half: a clean binary edge, no black fringe.
QImage maskOf(const QPainterPath& path)
{
    QImage coverage(kWidth, kHeight, QImage::Format_Grayscale8);
    coverage.fill(0);
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, Qt::white);
    p.end();
    QImage mask(kWidth, kHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < kHeight; ++y) {
        const uchar* in = coverage.constScanLine(y);
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < kWidth; ++x)
            out[x] = in[x] >= 128 ? 255 : 0;
    }
    return mask;
}

// A recessed panel: dark floor, shadow on the upper left, light rim below right.
void drawWell(QPainter& p, const QRectF& r, double radius)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(blue(0.55, 0.36, 0.55)); // lower-right rim light
    p.drawRoundedRect(r.adjusted(0, 0, 1, 1), radius + 1, radius + 1);
    p.setBrush(blue(0.60, 0.07)); // upper-left shadow
    p.drawRoundedRect(r.adjusted(-1, -1, 0, 0), radius + 1, radius + 1);
    // A flat floor: a gradient this dark only turns into dither noise in 256 colours.
    p.setBrush(kWell);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

void drawLogo(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(44, 30);
    const double radius = 17;
    QRadialGradient disc(c + QPointF(-5, -7), radius * 1.6);
    disc.setColorAt(0, blue(0.75, 0.78));
    disc.setColorAt(0.55, blue(0.70, 0.50));
    disc.setColorAt(1, blue(0.75, 0.26));
    p.setPen(QPen(white(0.85), 1.6));
    p.setBrush(disc);
    p.drawEllipse(c, radius, radius);
    // gloss on the upper half of the disc
    QLinearGradient gloss(c.x(), c.y() - radius, c.x(), c.y());
    gloss.setColorAt(0, white(0.55));
    gloss.setColorAt(1, white(0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(c.x() - radius + 4, c.y() - radius + 2, 2 * radius - 8, radius));
    QPainterPath play;
    play.moveTo(c.x() - 5, c.y() - 8);
    play.lineTo(c.x() + 9, c.y());
    play.lineTo(c.x() - 5, c.y() + 8);
    play.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(play);

    const QString family = logoFamily();
    QFont big(family);
    big.setPixelSize(27);
    big.setBold(true);
    QFont small(family);
    small.setPixelSize(19);
    const QString first = QStringLiteral("Zavrek");
    const QString second = QStringLiteral("Media Center");
    const double baseline = 39;
    const double x0 = 72;
    const double x1 = x0 + QFontMetricsF(big).horizontalAdvance(first) + 8;

    auto text = [&p](const QFont& f, double x, double y, const QString& s, const QColor& c) {
        QPainterPath path;
        path.addText(x, y, f, s);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(path);
    };
    text(big, x0 + 1, baseline + 2, first, blue(0.60, 0.10, 0.7));
    text(small, x1 + 1, baseline + 2, second, blue(0.60, 0.10, 0.7));
    text(big, x0, baseline, first, Qt::white);
    text(small, x1, baseline, second, blue(0.55, 0.84));
    p.restore();
}

// Small level bars, a quiet media touch in the free strips beside the panes.
void drawMeter(QPainter& p, double x, double top, double bottom)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (double y = top; y + 3 <= bottom; y += 6) {
        const double t = (y - top) / (bottom - top);
        p.setBrush(blue(0.50, 0.26 + 0.10 * (1 - t), 0.8));
        p.drawRoundedRect(QRectF(x, y, 12, 2), 1, 1);
    }
    p.restore();
}

QImage drawBackground(const QPainterPath& shape, const QImage& mask)
{
    QImage art(kWidth, kHeight, QImage::Format_RGB32);
    art.fill(kEdge);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(shape);

    // Body: lighter at the top, deep at the bottom.
    QLinearGradient body(0, 0, 0, kHeight);
    body.setColorAt(0.0, blue(0.50, 0.34));
    body.setColorAt(0.12, blue(0.50, 0.27));
    body.setColorAt(0.55, blue(0.52, 0.21));
    body.setColorAt(1.0, blue(0.55, 0.15));
    p.fillRect(art.rect(), body);

    // Title band with a soft gloss.
    QLinearGradient gloss(0, 0, 0, 34);
    gloss.setColorAt(0, white(0.30));
    gloss.setColorAt(1, white(0.04));
    p.fillRect(QRectF(0, 0, kWidth, 34), gloss);
    // a fine light line under the title band, fading out at both ends
    QLinearGradient line(30, 0, 810, 0);
    line.setColorAt(0, blue(0.6, 0.6, 0.0));
    line.setColorAt(0.15, blue(0.6, 0.62, 0.8));
    line.setColorAt(0.85, blue(0.6, 0.62, 0.8));
    line.setColorAt(1, blue(0.6, 0.6, 0.0));
    p.fillRect(QRectF(30, 61, 780, 1), line);
    p.fillRect(QRectF(30, 60, 780, 1), blue(0.6, 0.12, 0.6));

    // Rim light just inside the outline, then the dark edge itself.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(blue(0.55, 0.58, 0.75), 1.2));
    QTransform inset;
    p.save();
    p.translate(0.5, 1.2);
    p.drawPath(shape);
    p.restore();
    p.setPen(QPen(kEdge, 3.0));
    p.drawPath(shape);

    drawLogo(p);

    // Caption buttons sit in a dark pill.
    drawWell(p, QRectF(737, 8, 71, 25), 9);
    // Theme arrows: a neutral pill (not recoloured, like the arrow images).
    p.setPen(QPen(QColor(96, 96, 96), 1));
    p.setBrush(kPillGrey);
    p.drawRoundedRect(QRectF(kArrowPill).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);

    // Banner and colour panel.
    drawWell(p, QRectF(34, 64, 757, 127), 6);
    // Player, menu and ticker.
    drawWell(p, QRectF(34, 211, 756, 383), 6);
    // Now-playing strip: a slim lighter groove under the label line.
    QLinearGradient strip(0, 192, 0, 210);
    strip.setColorAt(0, blue(0.45, 0.30, 0.0));
    strip.setColorAt(1, blue(0.45, 0.36, 0.55));
    p.setPen(Qt::NoPen);
    p.setBrush(strip);
    p.drawRoundedRect(QRectF(34, 193, 757, 16), 4, 4);

    // Side strips.
    drawMeter(p, 800, 250, 540);
    drawMeter(p, 18, 250, 540);

    // Message icon slot.
    drawWell(p, QRectF(701, 596, 24, 14), 4);
    // Small grille at the bottom left.
    p.setBrush(blue(0.5, 0.32));
    for (int i = 0; i < 24; ++i)
        p.drawEllipse(QPointF(44 + i * 7, 603), 1.4, 1.4);
    for (int i = 0; i < 24; ++i)
        p.drawEllipse(QPointF(47.5 + i * 7, 609), 1.4, 1.4);
    p.end();

    // Cut out everything outside; inside nothing may be pure black.
    QImage out(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        const uchar* m = mask.constScanLine(y);
        const QRgb* a = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            if (!m[x]) {
                o[x] = qRgb(0, 0, 0);
                continue;
            }
            QRgb c = a[x] | 0xFF000000;
            if ((c & 0xFFFFFF) == 0)
                c = kEdge.rgb();
            // The outermost ring carries the edge colour so the cut reads cleanly.
            const bool border = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1 ||
                                !m[x - 1] || !m[x + 1] || !mask.constScanLine(y - 1)[x] ||
                                !mask.constScanLine(y + 1)[x];
            o[x] = border ? kEdge.rgb() : c;
        }
    }
    return out;
}

enum class ButtonState
{
    Normal,
    Over,
    Down
};

enum class Glyph
{
    Info,
    Minimize,
    Close
};

QImage drawCaptionButton(const QImage& background, const QRect& place, Glyph glyph,
                         ButtonState state)
{
    QImage img = background.copy(place).convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, place.width() - 1.0, place.height() - 1.0);
    QLinearGradient g(0, 0, 0, place.height());
    switch (state) {
    case ButtonState::Normal:
        g.setColorAt(0, blue(0.50, 0.55));
        g.setColorAt(1, blue(0.55, 0.30));
        break;
    case ButtonState::Over:
        g.setColorAt(0, blue(0.60, 0.74));
        g.setColorAt(1, blue(0.60, 0.45));
        break;
    case ButtonState::Down:
        g.setColorAt(0, blue(0.55, 0.22));
        g.setColorAt(1, blue(0.50, 0.42));
        break;
    }
    p.setPen(QPen(blue(0.60, 0.10), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    if (state != ButtonState::Down) {
        QLinearGradient shine(0, 1, 0, place.height() / 2.0);
        shine.setColorAt(0, white(state == ButtonState::Over ? 0.6 : 0.45));
        shine.setColorAt(1, white(0.05));
        p.setPen(Qt::NoPen);
        p.setBrush(shine);
        p.drawRoundedRect(QRectF(2, 1.5, place.width() - 4.0, place.height() / 2.0 - 1), 4, 4);
    }

    const double off = state == ButtonState::Down ? 0.8 : 0.0;
    const QPointF c(place.width() / 2.0 + off, place.height() / 2.0 + off);
    const QColor ink = state == ButtonState::Down ? QColor(225, 225, 225) : QColor(Qt::white);
    auto stroke = [&](double w) {
        QPen pen(ink, w);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // A faint dark copy under the glyph lifts it off the gradient.
    for (int pass = 0; pass < 2; ++pass) {
        const QPointF d = pass == 0 ? QPointF(0, 1) : QPointF(0, 0);
        if (pass == 0) {
            QPen pen(blue(0.6, 0.12, 0.55), 2.2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
        } else {
            stroke(2.0);
        }
        switch (glyph) {
        case Glyph::Info:
            p.drawLine(c + d + QPointF(0, -1), c + d + QPointF(0, 4.5));
            p.save();
            p.setBrush(pass == 0 ? blue(0.6, 0.12, 0.55) : ink);
            p.setPen(Qt::NoPen);
            p.drawEllipse(c + d + QPointF(0, -4.6), 1.5, 1.5);
            p.restore();
            break;
        case Glyph::Minimize:
            p.drawLine(c + d + QPointF(-4.5, 3.5), c + d + QPointF(4.5, 3.5));
            break;
        case Glyph::Close:
            p.drawLine(c + d + QPointF(-4, -4), c + d + QPointF(4, 4));
            p.drawLine(c + d + QPointF(4, -4), c + d + QPointF(-4, 4));
            break;
        }
    }
    p.end();
    return img;
}

QImage drawArrow(bool left, bool down)
{
    QImage img(14, 14, QImage::Format_RGB32);
    img.fill(kPillGrey);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The "Renkler" label runs close to the right arrow: both arrows keep their
    // triangle towards the pill's outer ends, away from the label.
    const double s = left ? -1 : 1;
    const double centre = left ? 6.0 : 8.0;
    if (down) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(92, 92, 92));
        p.drawEllipse(QPointF(centre, 7), 6, 6);
    }
    const double cx = centre + s * 0.5; // the triangle's weight sits behind its tip
    QPainterPath tri;
    tri.moveTo(cx + s * 3.5, 7);
    tri.lineTo(cx - s * 3, 2.5);
    tri.lineTo(cx - s * 3, 11.5);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(down ? QColor(255, 255, 255) : QColor(206, 206, 206));
    p.drawPath(tri);
    p.end();
    return img;
}

bool save(const QImage& img, const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!img.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int draw(const QString& dir)
{
    QDir().mkpath(dir);
    const QPainterPath shape = outline();
    const QImage mask = maskOf(shape);
    const QImage back = drawBackground(shape, mask);
    bool ok = save(mask, dir, QStringLiteral("mask")) && save(back, dir, QStringLiteral("back"));

    const struct
    {
        const char* name;
        Glyph glyph;
        QRect place;
    } buttons[] = {{"info", Glyph::Info, kCaptionButtons[0]},
                   {"minimize", Glyph::Minimize, kCaptionButtons[1]},
                   {"close", Glyph::Close, kCaptionButtons[2]}};
    for (const auto& b : buttons) {
        const QString n = QString::fromLatin1(b.name);
        ok = ok && save(drawCaptionButton(back, b.place, b.glyph, ButtonState::Normal), dir, n);
        ok = ok && save(drawCaptionButton(back, b.place, b.glyph, ButtonState::Over), dir,
                        n + QStringLiteral("_over"));
        ok = ok && save(drawCaptionButton(back, b.place, b.glyph, ButtonState::Down), dir,
                        n + QStringLiteral("_down"));
    }
    ok = ok && save(drawArrow(true, false), dir, QStringLiteral("color_left"));
    ok = ok && save(drawArrow(false, false), dir, QStringLiteral("color_right"));
    ok = ok && save(drawArrow(true, true), dir, QStringLiteral("color_left_down"));
    ok = ok && save(drawArrow(false, true), dir, QStringLiteral("color_right_down"));
    return ok ? 0 : 1;
}

// The application icon: the logo's disc with its play sign, on a transparent square.
// Small sizes leave out the gloss and draw a thicker rim so the sign stays legible.
QImage drawIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    const QPointF c(32, 32);
    const double radius = 29;
    QRadialGradient disc(c + QPointF(-9, -12), radius * 1.6);
    disc.setColorAt(0, blue(0.75, 0.78));
    disc.setColorAt(0.55, blue(0.70, 0.50));
    disc.setColorAt(1, blue(0.75, 0.26));
    const double rim = size <= 24 ? 4.0 : size <= 48 ? 3.0 : 2.4;
    p.setPen(QPen(white(0.9), rim));
    p.setBrush(disc);
    p.drawEllipse(c, radius - rim / 2, radius - rim / 2);
    if (size > 24) {
        QLinearGradient gloss(c.x(), c.y() - radius, c.x(), c.y());
        gloss.setColorAt(0, white(0.55));
        gloss.setColorAt(1, white(0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawEllipse(QRectF(c.x() - radius + 7, c.y() - radius + 4, 2 * radius - 14, radius));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({c + QPointF(-9, -14), c + QPointF(15, 0), c + QPointF(-9, 14)}));
    p.end();
    return img;
}

// The same drawing as SVG for the scalable icon, written out by hand so the tool
// needs no SVG module.
QString iconSvg()
{
    auto hex = [](const QColor& col) { return col.name(QColor::HexRgb); };
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
               "viewBox=\"0 0 64 64\">\n"
               "  <defs>\n"
               "    <radialGradient id=\"disc\" gradientUnits=\"userSpaceOnUse\" cx=\"23\" "
               "cy=\"20\" r=\"46.4\">\n"
               "      <stop offset=\"0\" stop-color=\"%1\"/>\n"
               "      <stop offset=\"0.55\" stop-color=\"%2\"/>\n"
               "      <stop offset=\"1\" stop-color=\"%3\"/>\n"
               "    </radialGradient>\n"
               "    <linearGradient id=\"gloss\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" "
               "y1=\"3\" x2=\"0\" y2=\"32\">\n"
               "      <stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.55\"/>\n"
               "      <stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/>\n"
               "    </linearGradient>\n"
               "  </defs>\n"
               "  <circle cx=\"32\" cy=\"32\" r=\"27.8\" fill=\"url(#disc)\" stroke=\"#ffffff\" "
               "stroke-opacity=\"0.9\" stroke-width=\"2.4\"/>\n"
               "  <ellipse cx=\"32\" cy=\"21.5\" rx=\"22\" ry=\"14.5\" fill=\"url(#gloss)\"/>\n"
               "  <path d=\"M23 18 L47 32 L23 46 Z\" fill=\"#ffffff\"/>\n"
               "</svg>\n")
        .arg(hex(blue(0.75, 0.78)), hex(blue(0.70, 0.50)), hex(blue(0.75, 0.26)));
}

int icons(const QString& dir)
{
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(size);
        QDir().mkpath(folder);
        ok = ok && save(drawIcon(size), folder, QStringLiteral("zavrek"));
    }
    QDir().mkpath(dir + QStringLiteral("/scalable/apps"));
    QFile svg(dir + QStringLiteral("/scalable/apps/zavrek.svg"));
    ok = ok && svg.open(QIODevice::WriteOnly) && svg.write(iconSvg().toUtf8()) > 0;
    return ok ? 0 : 1;
}

// The window outline cut from the GIF must be exactly the drawn mask, and no pixel
// just inside it may be so dark that it shows as a black halo.
int verify(const QString& skinDir, const QString& maskPath)
{
    const QImage back(skinDir + QStringLiteral("/back.gif"));
    const QImage mask = QImage(maskPath).convertToFormat(QImage::Format_Grayscale8);
    if (back.isNull() || mask.isNull() || back.size() != QSize(kWidth, kHeight)) {
        std::fprintf(stderr, "back.gif or mask missing or of the wrong size\n");
        return 1;
    }
    PixelBuffer dib;
    dib.createFromPicture(back);
    ShapeRegion region;
    region.create(dib, 0);
    int wrong = 0, nearBlack = 0, inside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool wanted = mask.constScanLine(y)[x] != 0;
            inside += wanted;
            if (region.region()->contains(x, y) != wanted)
                ++wrong;
            const QRgb c = back.pixel(x, y);
            if (wanted && qMax(qRed(c), qMax(qGreen(c), qBlue(c))) < 16)
                ++nearBlack;
        }
    std::printf("outline: %d pixels inside, %d differ from the drawn outline, "
                "%d near-black pixels inside\n",
                inside, wrong, nearBlack);
    return wrong == 0 && nearBlack == 0 ? 0 : 1;
}

// The skin as the user sees it, with stand-ins for the panes and labels.
int preview(const QString& skinDir, const QString& outPath)
{
    auto load = [&skinDir](const char* name) {
        return QImage(skinDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".gif"));
    };
    QImage canvas(kWidth + 40, kHeight + 40, QImage::Format_RGB32);
    canvas.fill(QColor(120, 140, 110)); // a desktop behind the cut-out
    QImage back = load("back").convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((back.pixel(x, y) & 0xFFFFFF) != 0)
                canvas.setPixel(x + 20, y + 20, back.pixel(x, y));
    QPainter p(&canvas);
    p.translate(20, 20);
    p.drawImage(741, 11, load("info_over"));
    p.drawImage(763, 11, load("minimize"));
    p.drawImage(785, 11, load("close"));
    p.drawImage(kArrowLeft.topLeft(), load("color_left"));
    p.drawImage(kArrowRight.topLeft(), load("color_right_down"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(740, 51, QStringLiteral("Renkler"));
    p.fillRect(QRect(38, 68, 744, 119), QColor(250, 250, 250)); // banner page
    p.fillRect(QRect(60, 90, 300, 70), QColor(255, 180, 60));
    p.fillRect(QRect(38, 215, 447, 352), QColor(0, 0, 0));        // player
    p.fillRect(QRect(488, 215, 296, 354), QColor(235, 240, 250)); // menu page
    p.fillRect(QRect(38, 570, 746, 20), QColor(20, 30, 60));      // ticker
    p.setPen(QColor(255, 220, 120));
    p.drawText(44, 584, QStringLiteral("Altyazı: haber başlıkları burada akar"));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(38, 208, QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz"));
    p.fillRect(QRect(412, 196, 74, 18), QColor(225, 225, 225));
    p.fillRect(QRect(712, 192, 69, 21), QColor(225, 225, 225));
    p.fillRect(QRect(705, 595, 16, 12), QColor(255, 210, 80));
    p.end();
    return canvas.save(outPath) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("draw"))
        return draw(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("preview"))
        return preview(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("icons"))
        return icons(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("verify"))
        return verify(args[2], args[3]);
    std::fprintf(stderr, "usage: skingen draw OUTDIR | icons HICOLORDIR | verify SKINDIR MASK.png "
                         "| preview SKINDIR OUT.png\n");
    return 2;
}
