/*
 * Draws every popup picture with QPainter into new QImages. canvas and blank set up an image at
 * kScale times the logical size with that device pixel ratio. tone derives each accent shade in
 * the accent's own hue, and closeButton serves both button states. linkPointer alone is drawn at
 * its plain pixel size. Each function builds its picture from nothing, so calling one again with
 * another accent gives a recoloured copy.
 */
#include "popups/popupart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>

namespace {

// Pictures are drawn at twice their size and say so: on a screen scaled to 200 %
// they stay sharp, and a painter draws them at their logical size everywhere.
constexpr int kScale = 2;

// The image is left unfilled: 119 x 154 gives 238 x 308 pixels of undefined content. That is why
// the opaque pictures paint their whole area first.
QImage canvas(int w, int h, QImage::Format format)
{
    QImage img(w * kScale, h * kScale, format);
    img.setDevicePixelRatio(kScale);
    return img;
}

// A transparent start for the pictures that leave their corners clear.
QImage blank(int w, int h)
{
    QImage img = canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The accent in its own hue at the given lightness, its saturation held in.
QColor tone(const QColor& accent, double lightness, double maxSaturation = 0.65)
{
    // Qt reports hue -1 for a grey accent, and it is clamped to 0 here. Such an accent has zero
    // saturation, so the tone is a plain grey anyway.
    const float hue = std::max(0.0f, accent.hslHueF());
    // Saturation is capped, never raised: an accent at 0.9 gives 0.65 with the default cap, and
    // one at 0.4 keeps 0.4.
    const float saturation = std::min(accent.hslSaturationF(), float(maxSaturation));
    return QColor::fromHslF(hue, saturation, float(lightness));
}

QImage closeButton(bool pressed, const QColor& accent)
{
    // A polished piece of the skin: the theme's colour, deep enough for the
    // white cross to stand out.
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 16);
    // The pressed state uses darker stops and a darker rim, so the button reads as pushed in.
    if (pressed) {
        fill.setColorAt(0, tone(accent, 0.22));
        fill.setColorAt(1, tone(accent, 0.14));
    } else {
        fill.setColorAt(0, tone(accent, 0.42));
        fill.setColorAt(1, tone(accent, 0.26));
    }
    p.setPen(QPen(pressed ? tone(accent, 0.10) : tone(accent, 0.16), 1));
    p.setBrush(fill);
    // The half-unit inset keeps the 1-unit rim stroke fully inside the 16 x 16 area.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
    p.setPen(QPen(pressed ? QColor(255, 255, 255, 150) : QColor(255, 255, 255), 2, Qt::SolidLine,
                  Qt::RoundCap));
    // The cross runs from 5 to 11 on both axes, so it is centred on 8 like the square.
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return img;
}

} // namespace

namespace PopupArt {

QColor defaultAccent()
{
    return QColor(0x1E, 0x4E, 0xB0);
}

QImage closeUp(const QColor& accent)
{
    return closeButton(false, accent);
}

QImage closeDown(const QColor& accent)
{
    return closeButton(true, accent);
}

QImage linkPointer()
{
    // Drawn without antialiasing: a pointer picture is black, white or clear. The
    // system scales pointers itself, so this one keeps its own pixels.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath hand;
    // Index finger from the fingertip at (6, 0) down to the knuckles.
    hand.moveTo(5, 1);
    // The fingertip at (6, 0) is the hot spot that linkPointerHotSpot returns.
    hand.lineTo(6, 0);
    hand.lineTo(8, 1);
    hand.lineTo(8, 9);
    // Three folded fingers, each a small bump.
    hand.lineTo(10, 8);
    hand.lineTo(12, 9);
    hand.lineTo(12, 10);
    hand.lineTo(14, 9);
    hand.lineTo(16, 10);
    hand.lineTo(16, 11);
    hand.lineTo(18, 10);
    hand.lineTo(20, 11);
    hand.lineTo(20, 18);
    hand.lineTo(18, 22);
    hand.lineTo(18, 25);
    hand.lineTo(8, 25);
    hand.lineTo(8, 22);
    // Thumb.
    hand.lineTo(3, 16);
    hand.lineTo(2, 13);
    hand.lineTo(4, 12);
    hand.lineTo(5, 13);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    // Short creases between the folded fingers, running down from the points where their bumps
    // meet.
    p.drawLine(12, 10, 12, 14);
    p.drawLine(16, 11, 16, 14);
    return img;
}

QImage gradientBackground(const QColor& accent)
{
    // The skin's polish in the theme's hue: a rim of the theme's colour on top,
    // a sheen, and light enough everywhere for the popup's dark text.
    const QRectF area(0, 0, 119, 154);
    QImage img = canvas(119, 154, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, area.height());
    g.setColorAt(0.0, tone(accent, 0.74));
    g.setColorAt(0.45, tone(accent, 0.86));
    // The last stop caps saturation lower, at 0.5, so the bottom stays close to white.
    g.setColorAt(1.0, tone(accent, 0.96, 0.5));
    p.fillRect(area, g);
    QLinearGradient sheen(0, 0, 0, 40);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 90));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, area.width(), 40), sheen);
    // The 3-unit rim is drawn last so it covers the top of the sheen.
    p.fillRect(QRectF(0, 0, area.width(), 3), tone(accent, 0.40, 0.8));
    return img;
}

QImage skyBackground()
{
    QImage img = canvas(120, 160, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0.0, QColor(38, 96, 186));
    sky.setColorAt(0.6, QColor(92, 152, 222));
    sky.setColorAt(1.0, QColor(170, 208, 244));
    p.fillRect(QRectF(0, 0, 120, 160), sky);
    // Clouds: clusters of soft white puffs.
    struct Puff
    {
        double x, y, r;
        int alpha;
    };
    const std::array<Puff, 14> puffs{{{18, 40, 14, 210},
                                      {32, 34, 17, 220},
                                      {48, 42, 13, 200},
                                      {26, 48, 12, 190},
                                      {84, 78, 16, 215},
                                      {100, 72, 19, 225},
                                      {112, 82, 13, 200},
                                      {92, 86, 12, 180},
                                      {20, 118, 15, 205},
                                      {38, 112, 20, 220},
                                      {58, 120, 16, 210},
                                      {74, 126, 12, 190},
                                      {44, 128, 14, 200},
                                      {70, 20, 9, 140}}};
    p.setPen(Qt::NoPen);
    for (const Puff& puff : puffs) {
        // The centre sits 0.2 of the radius above the puff's middle, so each puff is brightest
        // near its top.
        QRadialGradient g(QPointF(puff.x, puff.y - puff.r * 0.2), puff.r);
        g.setColorAt(0.0, QColor(255, 255, 255, puff.alpha));
        // Integer division: an alpha of 210 gives 157 at the middle stop.
        g.setColorAt(0.6, QColor(246, 249, 255, puff.alpha * 3 / 4));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawEllipse(QPointF(puff.x, puff.y), puff.r, puff.r);
    }
    return img;
}

QImage stickyBackground()
{
    QImage img = canvas(111, 63, QImage::Format_RGB32);
    img.fill(QColor(255, 251, 204));
    QPainter p(&img);
    p.setPen(QColor(232, 222, 160));
    // Lines drawn before antialiasing is switched on stay crisp. Rows fall at 8, 17 and so on up
    // to 62, and columns at 10, 30 and so on up to 110.
    for (int y = 8; y < 63; y += 9)
        p.drawLine(0, y, 111, y);
    for (int x = 10; x < 111; x += 20)
        p.drawLine(x, 0, x, 63);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(214, 190, 120), 1.2));
    const std::array<QPointF, 7> points{
        {{4, 52}, {20, 44}, {36, 47}, {52, 30}, {70, 34}, {88, 18}, {106, 22}}};
    // Only the chart line is antialiased.
    p.drawPolyline(points.data(), int(points.size()));
    return img;
}

QImage informationLogo(const QColor& accent)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits up and to the left of the badge's centre, which lights the upper
    // left.
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, tone(accent, 0.62, 0.9));
    g.setColorAt(1, tone(accent, 0.30, 0.9));
    p.setPen(QPen(tone(accent, 0.20, 0.9), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white dot and stem drawn on the badge.
    p.drawEllipse(QRectF(7, 3, 2.2, 2.2));
    p.drawRoundedRect(QRectF(7, 6.5, 2.2, 6.5), 0.8, 0.8);
    return img;
}

QImage envelopeLogo(const QColor& accent)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, 3.5, 15, 10);
    QLinearGradient g(0, 3, 0, 14);
    g.setColorAt(0, QColor(255, 252, 236));
    g.setColorAt(1, QColor(236, 226, 190));
    p.setPen(QPen(tone(accent, 0.28), 1));
    p.setBrush(g);
    p.drawRect(body);
    // The flap.
    QPainterPath flap;
    // The flap is an open path drawn with no brush, so only its two strokes show.
    flap.moveTo(0.5, 3.5);
    flap.lineTo(8, 9.5);
    flap.lineTo(15.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
    QColor fold = tone(accent, 0.28);
    // The fold lines use the rim's tone at partial alpha, so they are fainter than the outline.
    fold.setAlpha(120);
    p.setPen(QPen(fold, 1));
    p.drawLine(QPointF(0.5, 13.5), QPointF(6, 8.5));
    p.drawLine(QPointF(15.5, 13.5), QPointF(10, 8.5));
    return img;
}

} // namespace PopupArt
