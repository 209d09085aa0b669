/*
 * Tests the HSL recolouring used for skins: the per-pixel hue turn with a saturation factor, its
 * in-place rectangle variant, a prepared source that recolours into a target image, and the skin
 * surfaces that keep untouched pictures beside the shown ones. Helpers in the anonymous namespace
 * build HSL colours, measure hue, draw a banded blue skin and compute a reference by recolouring a
 * whole ARGB32 copy in place. The prepared and surface routes are checked against that reference.
 * The colour tests pin down exact outputs, so any change to rounding or clamping in the transform
 * shows up here.
 */
#include "app/skinsurfaces.h"
#include "app/themetable.h"
#include "imaging/hsltransform.h"

#include <QColor>
#include <QtTest>

#include <cmath>

namespace {

// Hue in degrees of a colour, -1 for a grey.
double hueOf(QRgb c)
{
    const QColor colour = QColor::fromRgb(c);
    // hslHueF gives a fraction of a full turn, hence the factor of 360.
    return colour.hslHueF() < 0 ? -1.0 : colour.hslHueF() * 360.0;
}

double hueDistance(double a, double b)
{
    // Distance on the circle: for 350 and 10, d is 340 and the result is 360 − 340 = 20.
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

QRgb hsl(double hueDegrees, double saturation, double lightness)
{
    // fromHslF takes the hue as a fraction of a turn, so degrees are divided by 360.
    return QColor::fromHslF(float(hueDegrees / 360.0), float(saturation), float(lightness)).rgb();
}

QRgb fromHex(const QString& rrggbb)
{
    // Parses six hex digits and forces full alpha; a string that does not parse gives 0, so the
    // result is opaque black.
    return 0xff000000u | rrggbb.toUInt(nullptr, 16);
}

// A stand-in for the stock skin: blue shades of hue 218 with a black cut-out
// around a rounded body, white and grey details and a soft-edged corner.
QImage stockSkin(QSize size = {842, 631})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The 12-pixel frame keeps the black fill; row 0 and column 0 lie inside it, so they
            // never get a white row or a grey column.
            const int inset = 12;
            if (x < inset || y < inset || x >= image.width() - inset || y >= image.height() - inset)
                continue; // cut-out
            // There are 48 bands in diagonal stripes; band 0 gives saturation 0.35 and lightness
            // 0.25, band 47 gives 0.82 and 0.814.
            const int band = (x / 7 + y / 5) % 48;
            line[x] = hsl(218, 0.35 + band * 0.01, 0.25 + band * 0.012);
            if (y % 97 == 0)
                line[x] = qRgb(255, 255, 255);
            // Grey columns are drawn after the white rows, so where the two cross the pixel is
            // grey.
            if (x % 131 == 0)
                line[x] = qRgb(128, 128, 128);
        }
    }
    return image;
}

QImage referencePass(const QImage& untouched, float turn, float factor)
{
    // The ARGB32 conversion gives a separate image, so the caller's picture is left as it was
    // while the whole rect is recoloured.
    QImage copy = untouched.convertToFormat(QImage::Format_ARGB32);
    recolourRect(copy, copy.rect(), turn, factor);
    return copy;
}

bool sameImage(const QImage& a, const QImage& b)
{
    // Both sides are converted to ARGB32, so images with equal pixels in different formats compare
    // equal.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Same alpha, colour channels within `levels` of each other.
bool nearlyEqual(QRgb a, QRgb b, int levels)
{
    return std::abs(qRed(a) - qRed(b)) <= levels && std::abs(qGreen(a) - qGreen(b)) <= levels &&
           std::abs(qBlue(a) - qBlue(b)) <= levels && qAlpha(a) == qAlpha(b);
}

} // namespace

class TestThemeTransform final : public QObject
{
    Q_OBJECT

private slots:
    // Every theme turns the stock blue into a colour near its own dark colour.
    void tableRule_data()
    {
        QTest::addColumn<int>("position");
        // One data row per theme, named after it, so a failure names the theme.
        for (int i = 0; i < ThemeTable::rowCount; ++i)
            QTest::newRow(ThemeTable::rows()[i].name.toUtf8().constData()) << i;
    }
    void tableRule()
    {
        QFETCH(int, position);
        const ThemeRow& row = ThemeTable::rows()[position];
        // The table's integers are scaled into the transform's units, for example a hue of 1080
        // gives a turn of 108 and a saturation of 110 gives a factor of 1.1.
        const float turn = row.hue / 10.0f;
        const float factor = row.saturation / 100.0f;
        const QList<QRgb> stockBlues = {fromHex("105DDE"), hsl(218, 0.55, 0.45),
                                        hsl(218, 0.7, 0.65), hsl(218, 0.35, 0.3),
                                        hsl(218, 0.5, 0.8)};
        const double darkHue = hueOf(fromHex(row.darkColour));
        for (QRgb blue : stockBlues) {
            const QRgb out = hslTurnColour(blue, turn, factor);
            // A zero factor yields grey, for which hueOf returns -1, so only the channels'
            // equality is checked.
            if (row.saturation == 0) {
                QVERIFY2(qRed(out) == qGreen(out) && qGreen(out) == qBlue(out),
                         qPrintable(QColor(out).name()));
                continue;
            }
            // Each stock blue must land within 25 degrees, measured around the circle, of the hue
            // of the theme's dark colour.
            QVERIFY2(hueDistance(hueOf(out), darkHue) <= 25.0,
                     qPrintable(QStringLiteral("%1 -> %2 (hue %3, dark %4)")
                                    .arg(QColor(blue).name(), QColor(out).name())
                                    .arg(hueOf(out))
                                    .arg(darkHue)));
        }
    }

    // Direction of the turn, the saturation bounds and what must never change.
    void colours_data()
    {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<float>("turn");
        QTest::addColumn<float>("factor");
        QTest::addColumn<QRgb>("out");
        // Turns go backwards round the hue circle: red at 0 minus 120 wraps to 240, which is blue,
        // and green at 120 minus 120 gives 0, which is red.
        QTest::newRow("red turned back 120 is blue")
            << qRgb(255, 0, 0) << 120.0f << 1.0f << qRgb(0, 0, 255);
        QTest::newRow("green turned back 120 is red")
            << qRgb(0, 255, 0) << 120.0f << 1.0f << qRgb(255, 0, 0);
        QTest::newRow("full turn keeps the colour")
            << qRgb(16, 93, 222) << 360.0f << 1.0f << qRgb(16, 93, 222);
        // The lightness of (16, 93, 222) is (222 + 16) / 2 = 119, and it is kept when the
        // saturation drops to 0.
        QTest::newRow("factor 0 leaves the lightness in grey")
            << qRgb(16, 93, 222) << 0.0f << 0.0f << qRgb(119, 119, 119);
        // A factor of 50 clamps the saturation to 1, while the lightness stays at (192 + 64) / 2 =
        // 128, which equals (255 + 1) / 2 for the result.
        QTest::newRow("saturation held at 1")
            << qRgb(64, 96, 192) << 0.0f << 50.0f << qRgb(1, 65, 255);
        QTest::newRow("black stays black") << qRgb(0, 0, 0) << 123.4f << 5.0f << qRgb(0, 0, 0);
        QTest::newRow("white stays white")
            << qRgb(255, 255, 255) << 77.0f << 5.0f << qRgb(255, 255, 255);
        QTest::newRow("grey stays grey")
            << qRgb(130, 130, 130) << 200.0f << 3.0f << qRgb(130, 130, 130);
        // Red turned back 240 wraps to 120, which is green, and alpha 77 passes through unchanged.
        QTest::newRow("alpha carried over")
            << qRgba(255, 0, 0, 77) << 240.0f << 1.0f << qRgba(0, 255, 0, 77);
        // Red's lightness of 127.5 rounds to a grey of 128.
        QTest::newRow("negative factor counts as 0")
            << qRgb(255, 0, 0) << 0.0f << -2.0f << qRgb(128, 128, 128);
        QTest::newRow("nan turn counts as 0")
            << qRgb(255, 0, 0) << std::nanf("") << 1.0f << qRgb(255, 0, 0);
    }
    void colours()
    {
        QFETCH(QRgb, in);
        QFETCH(float, turn);
        QFETCH(float, factor);
        QFETCH(QRgb, out);
        // Comparing QColor values made with fromRgba includes alpha and prints readable colours on
        // failure.
        QCOMPARE(QColor::fromRgba(hslTurnColour(in, turn, factor)), QColor::fromRgba(out));
    }

    // Lightness survives any turn and factor, to within rounding.
    void lightnessKept()
    {
        // The fixed seed of 7 makes the 20000 random cases the same on every run.
        QRandomGenerator random(7);
        for (int i = 0; i < 20000; ++i) {
            const QRgb in = random.generate() | 0xff000000u;
            const float turn = float(random.bounded(3600)) / 10.0f;
            const float factor = float(random.bounded(1000)) / 100.0f;
            const QRgb out = hslTurnColour(in, turn, factor);
            // max + min is twice the HSL lightness, on a scale of 0 to 510, and a difference of 1
            // allows one rounding step.
            const auto lightness = [](QRgb c) {
                return std::max({qRed(c), qGreen(c), qBlue(c)}) +
                       std::min({qRed(c), qGreen(c), qBlue(c)});
            };
            QVERIFY2(std::abs(lightness(in) - lightness(out)) <= 1,
                     qPrintable(QColor(in).name() + " " + QColor(out).name()));
        }
    }

    // Only the given rectangle is rewritten, whatever the picture's format.
    void inPlaceRectangle_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("formatAfter");
        // part covers x 10..39 and y 5..24 of the 60x40 picture, so it takes in some of the black
        // frame as well as the bands.
        const QRect part(10, 5, 30, 20);
        const QRect whole(0, 0, 60, 40);
        QTest::newRow("rgb32") << int(QImage::Format_RGB32) << part << int(QImage::Format_RGB32);
        QTest::newRow("argb32") << int(QImage::Format_ARGB32) << part << int(QImage::Format_ARGB32);
        QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << part
                                       << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("24-bit") << int(QImage::Format_RGB888) << part << int(QImage::Format_RGB888);
        // A palette picture keeps its format only when it is recoloured whole; when only part of
        // it is recoloured it is expected back as RGB32.
        QTest::newRow("whole palette picture")
            << int(QImage::Format_Indexed8) << whole << int(QImage::Format_Indexed8);
        QTest::newRow("part of a palette picture")
            << int(QImage::Format_Indexed8) << part << int(QImage::Format_RGB32);
    }
    void inPlaceRectangle()
    {
        QFETCH(int, format);
        QFETCH(QRect, rect);
        QFETCH(int, formatAfter);
        const QImage base = stockSkin({60, 40}).convertToFormat(QImage::Format(format));
        // QImage shares its data until written, so recolouring image leaves base intact as the
        // source of the expected pixels.
        QImage image = base;
        recolourRect(image, rect, 108.0f, 1.1f);
        QCOMPARE(int(image.format()), formatAfter);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb before = base.pixel(x, y);
                // The expected pixels come from the single-colour transform, so the rectangle
                // routine must match it pixel for pixel in every format.
                const QRgb expected =
                    rect.contains(x, y) ? hslTurnColour(before, 108.0f, 1.1f) : before;
                QCOMPARE(QColor::fromRgba(image.pixel(x, y)), QColor::fromRgba(expected));
            }
        }
        QImage outside = base;
        // A rectangle wholly outside the picture must leave it equal to base, format included.
        recolourRect(outside, QRect(100, 100, 5, 5), 108.0f, 1.1f);
        QCOMPARE(outside, base);
    }

    // The prepared picture gives exactly what a copy and the in-place transform
    // give, on every route it takes.
    void preparedMatchesInPlace_data()
    {
        QTest::addColumn<QImage>("picture");
        // A paletteSize of 0 or more is an exact expected count, while -1 only asks for a positive
        // count.
        QTest::addColumn<int>("paletteSize");
        QImage gif = stockSkin({200, 150}).convertToFormat(QImage::Format_Indexed8);
        QTest::newRow("indexed (gif)") << gif << 256;
        QTest::newRow("opaque skin") << stockSkin() << -1;
        QImage button(21, 21, QImage::Format_ARGB32);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x)
                button.setPixel(
                    x, y, (hsl(218, 0.6, 0.2 + x * 0.03) & 0x00ffffffu) | (uint(y * 12) << 24));
        QTest::newRow("button with alpha") << button << -1;
        QImage colourful(400, 300, QImage::Format_RGB32);
        QRandomGenerator random(3);
        for (int y = 0; y < colourful.height(); ++y)
            for (int x = 0; x < colourful.width(); ++x)
                colourful.setPixel(x, y, random.generate() | 0xff000000u);
        QTest::newRow("too many colours for a palette") << colourful << 0;
    }
    void preparedMatchesInPlace()
    {
        QFETCH(QImage, picture);
        QFETCH(int, paletteSize);
        const RecolourSource source(picture);
        if (paletteSize >= 0)
            QCOMPARE(source.paletteSize(), paletteSize);
        else
            QVERIFY(source.paletteSize() > 0);
        QImage target;
        // One target is reused across the three passes, so each pass has to overwrite the previous
        // result completely, including with a factor of 0 and a factor of 5.
        for (const auto& [turn, factor] :
             {std::pair{108.0f, 1.1f}, std::pair{0.0f, 0.0f}, std::pair{220.5f, 5.0f}}) {
            source.recolourInto(target, turn, factor);
            QCOMPARE(target.size(), picture.size());
            // The reference starts from the picture that the source holds, not from target.
            const QImage expected = referencePass(source.original(), turn, factor);
            if (picture.hasAlphaChannel()) {
                // Undoing the premultiplication rounds differently by route, and a
                // factor of 5 magnifies that level into a few.
                const QImage want = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                for (int y = 0; y < want.height(); ++y)
                    for (int x = 0; x < want.width(); ++x)
                        QVERIFY2(nearlyEqual(target.pixel(x, y), want.pixel(x, y), 3),
                                 qPrintable(QString::number(target.pixel(x, y), 16) + " " +
                                            QString::number(want.pixel(x, y), 16)));
            } else {
                QVERIFY(sameImage(target, expected));
            }
        }
    }

    // Each pass starts from the untouched pictures, and a new picture is used at once.
    void passesDoNotAccumulate()
    {
        SkinSurfaces surfaces;
        const QImage skin = stockSkin();
        QImage button = stockSkin({21, 21});
        surfaces.setPicture(SkinSurfaces::Window, skin);
        surfaces.setPicture(SkinSurfaces::Close, button);
        QVERIFY(sameImage(surfaces.shown(SkinSurfaces::Window), skin));

        surfaces.recolour(108.0f, 1.1f);
        // copy() detaches from the shown image, which later passes write over.
        const QImage first = surfaces.shown(SkinSurfaces::Window).copy();
        const QImage firstButton = surfaces.shown(SkinSurfaces::Close).copy();
        QVERIFY(sameImage(first, referencePass(skin, 108.0f, 1.1f)));

        surfaces.recolour(220.5f, 5.0f);
        QVERIFY(!sameImage(surfaces.shown(SkinSurfaces::Window), first));
        // Running the first parameters twice after a different pass must give the first result
        // again, so each pass starts from picture() and not from what is shown.
        surfaces.recolour(108.0f, 1.1f);
        surfaces.recolour(108.0f, 1.1f);
        QVERIFY(sameImage(surfaces.shown(SkinSurfaces::Window), first));
        QVERIFY(sameImage(surfaces.shown(SkinSurfaces::Close), firstButton));
        QVERIFY(sameImage(surfaces.picture(SkinSurfaces::Window), skin));

        // A hover image arrives: same parameters, new pixels, in the same image object
        // (widgets keep a pointer to it).
        const QImage* shownButton = &surfaces.shown(SkinSurfaces::Close);
        button.fill(qRgb(255, 0, 0));
        surfaces.setPicture(SkinSurfaces::Close, button);
        surfaces.recolour(108.0f, 1.1f);
        QCOMPARE(QColor(surfaces.shown(SkinSurfaces::Close).pixel(3, 3)),
                 QColor(hslTurnColour(qRgb(255, 0, 0), 108.0f, 1.1f)));
        QCOMPARE(&surfaces.shown(SkinSurfaces::Close), shownButton);
        // Minimize was never given a picture, so its shown image stays null.
        QVERIFY(surfaces.shown(SkinSurfaces::Minimize).isNull());
    }

    void unloadablePictureKept()
    {
        SkinSurfaces surfaces;
        surfaces.setPicture(SkinSurfaces::About, stockSkin({10, 10}));
        // A failed load returns false and leaves the 10x10 picture in place.
        QVERIFY(!surfaces.loadPicture(SkinSurfaces::About, "/nonexistent/info.gif"));
        QCOMPARE(surfaces.picture(SkinSurfaces::About).size(), QSize(10, 10));
    }
};

// Uses a GUI-less main, since these tests work on images and colours without any widgets.
QTEST_GUILESS_MAIN(TestThemeTransform)
#include "tst_theme_transform.moc"
