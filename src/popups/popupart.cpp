#include "popups/popupart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>

namespace {

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage closeButton(bool pressed)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 16);
    if (pressed) {
        fill.setColorAt(0, QColor(150, 30, 24));
        fill.setColorAt(1, QColor(110, 16, 12));
    } else {
        fill.setColorAt(0, QColor(236, 96, 80));
        fill.setColorAt(1, QColor(196, 40, 30));
    }
    p.setPen(QPen(pressed ? QColor(80, 10, 8) : QColor(140, 24, 18), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
    p.setPen(QPen(pressed ? QColor(255, 255, 255, 150) : QColor(255, 255, 255), 2, Qt::SolidLine,
                  Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return img;
}

} // namespace

namespace PopupArt {

QImage closeUp()
{
    return closeButton(false);
}

QImage closeDown()
{
    return closeButton(true);
}

QImage linkPointer()
{
    // Drawn without antialiasing: a pointer picture is black, white or clear.
    QImage img = blank(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath hand;
    // Index finger from the fingertip at (6, 0) down to the knuckles.
    hand.moveTo(5, 1);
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
    p.drawLine(12, 10, 12, 14);
    p.drawLine(16, 11, 16, 14);
    return img;
}

QImage gradientBackground()
{
    QImage img(119, 154, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0.0, QColor(138, 150, 222));
    g.setColorAt(0.45, QColor(184, 198, 240));
    g.setColorAt(1.0, QColor(238, 244, 255));
    p.fillRect(img.rect(), g);
    return img;
}

QImage skyBackground()
{
    QImage img(120, 160, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, img.height());
    sky.setColorAt(0.0, QColor(38, 96, 186));
    sky.setColorAt(0.6, QColor(92, 152, 222));
    sky.setColorAt(1.0, QColor(170, 208, 244));
    p.fillRect(img.rect(), sky);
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
        QRadialGradient g(QPointF(puff.x, puff.y - puff.r * 0.2), puff.r);
        g.setColorAt(0.0, QColor(255, 255, 255, puff.alpha));
        g.setColorAt(0.6, QColor(246, 249, 255, puff.alpha * 3 / 4));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawEllipse(QPointF(puff.x, puff.y), puff.r, puff.r);
    }
    return img;
}

QImage stickyBackground()
{
    QImage img(111, 63, QImage::Format_RGB32);
    img.fill(QColor(255, 251, 204));
    QPainter p(&img);
    p.setPen(QColor(232, 222, 160));
    for (int y = 8; y < img.height(); y += 9)
        p.drawLine(0, y, img.width(), y);
    for (int x = 10; x < img.width(); x += 20)
        p.drawLine(x, 0, x, img.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(214, 190, 120), 1.2));
    const std::array<QPointF, 7> points{
        {{4, 52}, {20, 44}, {36, 47}, {52, 30}, {70, 34}, {88, 18}, {106, 22}}};
    p.drawPolyline(points.data(), int(points.size()));
    return img;
}

QImage informationLogo()
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, QColor(120, 170, 255));
    g.setColorAt(1, QColor(20, 70, 190));
    p.setPen(QPen(QColor(16, 50, 140), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 3, 2.2, 2.2));
    p.drawRoundedRect(QRectF(7, 6.5, 2.2, 6.5), 0.8, 0.8);
    return img;
}

QImage envelopeLogo()
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, 3.5, 15, 10);
    QLinearGradient g(0, 3, 0, 14);
    g.setColorAt(0, QColor(255, 252, 236));
    g.setColorAt(1, QColor(236, 226, 190));
    p.setPen(QPen(QColor(120, 100, 60), 1));
    p.setBrush(g);
    p.drawRect(body);
    // The flap.
    QPainterPath flap;
    flap.moveTo(0.5, 3.5);
    flap.lineTo(8, 9.5);
    flap.lineTo(15.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
    p.setPen(QPen(QColor(120, 100, 60, 120), 1));
    p.drawLine(QPointF(0.5, 13.5), QPointF(6, 8.5));
    p.drawLine(QPointF(15.5, 13.5), QPointF(10, 8.5));
    return img;
}

} // namespace PopupArt
