/*
 * Tests the shape path from picture to window outline. A picture is copied into a PixelBuffer
 * section, and ShapeRegion scans that section for pixels whose colour differs from a packed colour
 * key, building a ColumnRegion. setApplied hands the region to windows through
 * ShapeableWindow::setShape. Each result is checked against a QRegion built pixel by pixel, and
 * the two are compared as pixel sets rather than rectangle lists. FakeWindow records every shape
 * it receives, so the tests can see windows gain a shape and lose it again on recreate, destroy
 * and the end of the region.
 */
#include "imaging/columnregion.h"
#include "imaging/pixelbuffer.h"
#include "imaging/shaperegion.h"
#include "imaging/windowshape.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>
#include <optional>

namespace {

// Remembers every shape it was given: a region, or nullopt for "rectangular".
class FakeWindow final : public ShapeableWindow
{
public:
    // A null region is recorded as nullopt, meaning rectangular; a non-null one is copied into the
    // optional, so the record does not depend on the caller's region living on.
    void setShape(const QRegion* region) override
    {
        shapes.append(region ? std::optional<QRegion>(*region) : std::nullopt);
    }
    // Only the latest call counts, and a window that never received a shape reports false.
    bool isShaped() const { return !shapes.isEmpty() && shapes.last().has_value(); }
    QList<std::optional<QRegion>> shapes;
};

// Rows of a picture: '#' black, '.' white, 'n' near black (red 1), 'b' pure blue.
QImage pictureFromRows(const QStringList& rows)
{
    // The width comes from the first row, so all rows are taken to be that long; an empty list
    // gives a 0 by 0 image.
    QImage image(rows.isEmpty() ? 0 : rows.first().size(), rows.size(), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x) {
            // Any character not listed, including '.', falls through to white.
            const char c = rows[y][x].toLatin1();
            image.setPixel(x, y,
                           c == '#'   ? qRgb(0, 0, 0)
                           : c == 'n' ? qRgb(1, 0, 0)
                           : c == 'b' ? qRgb(0, 0, 255)
                                      : qRgb(255, 255, 255));
        }
    return image;
}

// The pixels that are not of the given colour, one rectangle per pixel.
QRegion bruteForceOutline(const QImage& image, QRgb transparent)
{
    // This is the reference outline: one 1x1 rectangle per kept pixel, with no banding cleverness
    // that could share a fault with the code under test.
    QRegion region;
    // The alpha byte is masked off on both sides, so only red, green and blue decide whether a
    // pixel is the key.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (transparent & 0xFFFFFF))
                region += QRect(x, y, 1, 1);
    return region;
}

// QRegion's == compares rectangle lists, and unions of single pixels are not
// always merged into the fewest bands; the pixel sets are what must agree.
bool samePixels(const QRegion& a, const QRegion& b)
{
    // An empty XOR means no pixel lies in exactly one of the two regions.
    return (a ^ b).isEmpty() && a.boundingRect() == b.boundingRect();
}

std::uint32_t toColorRef(QRgb rgb)
{
    // Red goes in the low byte, green in the next and blue in bits 16 to 23, the order
    // region.create takes its key in; for example qRgb(255, 0, 255) gives 0x00FF00FF and qRgb(1,
    // 2, 3) gives 0x030201.
    return std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 |
           std::uint32_t(qBlue(rgb)) << 16;
}

// A trans of 0 makes black the key. A ShapeRegion with no region and one with an empty region both
// come back as an empty QRegion here, so tests that must tell them apart use ShapeRegion directly.
QRegion outlineOf(const QImage& picture, std::uint32_t trans = 0)
{
    PixelBuffer dib;
    dib.createFromPicture(picture);
    ShapeRegion region;
    region.create(dib, trans);
    return region.region() ? region.region()->toQRegion() : QRegion();
}

} // namespace

class TestImagingShape final : public QObject
{
    Q_OBJECT

private slots:
    // rowBytes is three bytes per pixel rounded up to a multiple of four: width 3 needs 9 and gets
    // 12, width 4 needs exactly 12, width 5 needs 15 and gets 16, and width 842 needs 2526 and
    // gets 2528.
    void sectionLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rowBytes");
        QTest::newRow("1") << 1 << 4;
        QTest::newRow("2") << 2 << 8;
        QTest::newRow("3") << 3 << 12;
        QTest::newRow("4") << 4 << 12;
        QTest::newRow("5") << 5 << 16;
        QTest::newRow("842") << 842 << 2528;
    }
    void sectionLayout()
    {
        QFETCH(int, width);
        QFETCH(int, rowBytes);
        const int height = 3;
        QImage picture(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, qRgb(10 + x % 200, 20 + y, 30));

        PixelBuffer dib;
        dib.createFromPicture(picture);
        QCOMPARE(dib.bytesPerLine(), rowBytes);
        const BitmapInfoHeader& h = dib.header();
        // The header follows the device-independent bitmap layout: a 40-byte header, one plane, 24
        // bits per pixel, no compression, and a positive height, which means rows are stored
        // bottom-up.
        QCOMPARE(h.biSize, 40u);
        QCOMPARE(h.biWidth, width);
        QCOMPARE(h.biHeight, height);
        QCOMPARE(h.biPlanes, 1);
        QCOMPARE(h.biBitCount, 24);
        QCOMPARE(h.biCompression, 0u);
        QCOMPARE(h.biSizeImage, std::uint32_t(rowBytes * height));
        QVERIFY(dib.dib() != 0);
        QVERIFY(dib.surface() != 0);

        // Bottom-up rows, blue-green-red bytes.
        const std::uint8_t* bits = dib.bits();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Picture row y sits at memory row height - 1 - y; with height 3, y = 0 reads the
                // third row in memory.
                const std::uint8_t* p = bits + (height - 1 - y) * rowBytes + 3 * x;
                QCOMPARE(int(p[0]), 30);
                QCOMPARE(int(p[1]), 20 + y);
                QCOMPARE(int(p[2]), 10 + x % 200);
            }
        // A round trip through the section must give back the exact picture.
        QCOMPARE(dib.toImage(), picture);
    }

    void pictureFormats_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRgb>("expected");
        QImage indexed(2, 2, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(0, 0, 0), qRgb(12, 34, 56)});
        // fill on an indexed image sets index 1, which maps to qRgb(12, 34, 56).
        indexed.fill(1);
        QTest::newRow("indexed") << indexed << qRgb(12, 34, 56);
        QImage rgb888(2, 2, QImage::Format_RGB888);
        rgb888.fill(qRgb(200, 100, 50));
        QTest::newRow("rgb888") << rgb888 << qRgb(200, 100, 50);
        QImage clear(2, 2, QImage::Format_ARGB32);
        clear.fill(qRgba(90, 90, 90, 0));
        QTest::newRow("fully transparent counts as black") << clear << qRgb(0, 0, 0);
    }
    void pictureFormats()
    {
        QFETCH(QImage, picture);
        QFETCH(QRgb, expected);
        PixelBuffer dib;
        dib.createFromPicture(picture);
        // Every pixel of each picture is the same, so checking one pixel is enough.
        QCOMPARE(dib.toImage().pixel(1, 1), expected);
    }

    void blitFromAnOffset()
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                picture.setPixel(x, y, qRgb(x * 60 + 10, y * 60 + 10, 99));
        PixelBuffer dib;
        QVERIFY(dib.create(3, 3));
        // The check reads pixels from source offset (2, 1): destination (0, 0) gets (2, 1) and (1,
        // 2) gets (3, 3). Destination (2, 0) would come from (4, 1), which lies outside the 4-wide
        // picture, so it must keep the black a freshly created buffer starts with.
        dib.copyFrom(picture, 2, 1, -1, -1);
        const QImage copied = dib.toImage();
        QCOMPARE(copied.pixel(0, 0), picture.pixel(2, 1));
        QCOMPARE(copied.pixel(1, 2), picture.pixel(3, 3));
        QCOMPARE(copied.pixel(2, 0), qRgb(0, 0, 0)); // beyond the picture: untouched
    }

    void emptyPictureLeavesNoSectionAndNoRegion()
    {
        PixelBuffer dib;
        dib.createFromPicture(pictureFromRows({"..", ".."}));
        QVERIFY(dib.bits());
        // The same buffer is reused, so a null picture must release the section made by the
        // earlier call, not just skip work.
        dib.createFromPicture(QImage());
        QCOMPARE(dib.width(), 0);
        QCOMPARE(dib.height(), 0);
        QVERIFY(!dib.bits());
        QCOMPARE(dib.dib(), BufferHandle(0));
        QCOMPARE(dib.surface(), SurfaceHandle(0));
        // A zero dimension makes create fail.
        QVERIFY(!dib.create(0, 5));

        FakeWindow window;
        ShapeRegion region;
        // A buffer with no section leaves the region absent, which is distinct from an empty
        // region.
        region.create(dib, 0);
        QVERIFY(!region.hasRegion());
        region.setApplied(&window, true);
        QVERIFY(!window.isShaped()); // stays rectangular rather than vanishing
        // The window is still listed even though it received no shape.
        QCOMPARE(region.appliedCount(), 1);
    }

    void outline_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QRegion>("expected");
        // With the default key black, '#' is cut away. 'n' differs from black only by 1 in red,
        // and 'b' has black's red and green, so a comparison of fewer than all three channels
        // would drop them.
        QTest::newRow("no transparent pixel")
            << QStringList{"...", "...", "..."} << QRegion(0, 0, 3, 3);
        QTest::newRow("all transparent") << QStringList{"###", "###"} << QRegion();
        QTest::newRow("near black stays") << QStringList{"n#", "##"} << QRegion(0, 0, 1, 1);
        QTest::newRow("blue stays") << QStringList{"#b#"} << QRegion(1, 0, 1, 1);
        // These rows put runs of key pixels against the top edge, against the bottom edge, as a
        // single pixel, and as two separate runs in one column, which are the places where a
        // column scan opens and closes runs.
        QTest::newRow("run from the top line")
            << QStringList{"#.", "#.", ".."} << (QRegion(0, 0, 2, 3) - QRegion(0, 0, 1, 2));
        QTest::newRow("run to the bottom line")
            << QStringList{"..", ".#", ".#"} << (QRegion(0, 0, 2, 3) - QRegion(1, 1, 1, 2));
        QTest::newRow("single pixel run")
            << QStringList{"...", ".#.", "..."} << (QRegion(0, 0, 3, 3) - QRegion(1, 1, 1, 1));
        QTest::newRow("two runs in one column")
            << QStringList{"#.", "..", "#.", "#.", ".."}
            << (QRegion(0, 0, 2, 5) - QRegion(0, 0, 1, 1) - QRegion(0, 2, 1, 2));
        QTest::newRow("rounded corners")
            << QStringList{"#..#", "....", "....", "#..#"}
            << (QRegion(0, 0, 4, 4) - QRegion(0, 0, 1, 1) - QRegion(3, 0, 1, 1) -
                QRegion(0, 3, 1, 1) - QRegion(3, 3, 1, 1));
        QTest::newRow("one pixel picture, transparent") << QStringList{"#"} << QRegion();
        QTest::newRow("one pixel picture, opaque") << QStringList{"."} << QRegion(0, 0, 1, 1);
    }
    void outline()
    {
        QFETCH(QStringList, rows);
        QFETCH(QRegion, expected);
        const QRegion got = outlineOf(pictureFromRows(rows));
        // On failure the message shows the region that was built.
        QVERIFY2(samePixels(got, expected), qPrintable(QDebug::toString(got)));
    }

    // This is the counterpart of emptyPictureLeavesNoSectionAndNoRegion. Here a real section whose
    // pixels are all the key gives an empty region that does exist, and applying it shapes the
    // window to nothing instead of leaving it rectangular.
    void allTransparentStillHasAnEmptyRegion()
    {
        PixelBuffer dib;
        dib.createFromPicture(pictureFromRows({"##", "##"}));
        FakeWindow window; // windows must outlive the region that shapes them
        ShapeRegion region;
        region.create(dib, 0);
        QVERIFY(region.hasRegion());
        QVERIFY(region.region()->isEmpty());
        region.setApplied(&window, true);
        QVERIFY(window.isShaped());
        QVERIFY(window.shapes.last()->isEmpty());
    }

    void rowPaddingIsNeverRead_data()
    {
        QTest::addColumn<int>("width");
        for (int w = 1; w <= 4; ++w)
            QTest::newRow(qPrintable(QString::number(w))) << w;
    }
    void rowPaddingIsNeverRead()
    {
        QFETCH(int, width);
        const int height = 3;
        PixelBuffer dib;
        QVERIFY(dib.create(width, height));
        // Opaque pixels, and the transparent colour in every padding byte.
        std::uint8_t* bits = dib.bits();
        // The whole buffer is zeroed first so that every padding byte equals key 0. Then only the
        // 3 * width pixel bytes of each row are set to grey 0x80. Widths 1, 2 and 3 leave 3, 2 and
        // 1 padding bytes per row, and width 4 leaves none.
        std::memset(bits, 0, size_t(dib.bytesPerLine()) * height);
        for (int r = 0; r < height; ++r)
            std::memset(bits + r * dib.bytesPerLine(), 0x80, size_t(3 * width));
        ShapeRegion region;
        region.create(dib, 0);
        QCOMPARE(region.region()->toQRegion(), QRegion(0, 0, width, height));
        QCOMPARE(region.region()->boundingRect(), QRect(0, 0, width, height));
    }

    void matchesPixelByPixel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("percentTransparent");
        QTest::addColumn<QRgb>("transparent");
        QTest::newRow("sparse holes") << 37 << 23 << 10 << qRgb(0, 0, 0);
        QTest::newRow("half") << 64 << 41 << 50 << qRgb(0, 0, 0);
        QTest::newRow("mostly cut") << 19 << 57 << 90 << qRgb(0, 0, 0);
        QTest::newRow("magenta key") << 33 << 30 << 40 << qRgb(255, 0, 255);
        QTest::newRow("odd colour key") << 5 << 70 << 60 << qRgb(1, 2, 3);
    }
    void matchesPixelByPixel()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, percentTransparent);
        QFETCH(QRgb, transparent);
        // The seed depends on the size, so each data row gets different pixels while reruns repeat
        // exactly.
        QRandomGenerator random(4711 + width * height);
        for (int round = 0; round < 4; ++round) {
            QImage picture(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Channels drawn from 0 to 2 make many opaque pixels sit one step from the
                    // key. With the black key a random colour can itself be black, and both sides
                    // then treat it as transparent.
                    QRgb c = int(random.bounded(100)) < percentTransparent
                                 ? transparent
                                 : qRgb(random.bounded(3), random.bounded(3), random.bounded(3));
                    picture.setPixel(x, y, c);
                }
            const QRegion expected = bruteForceOutline(picture, transparent);
            PixelBuffer dib;
            dib.createFromPicture(picture);
            ShapeRegion region;
            // The key must be repacked into the red-low order before ShapeRegion sees it.
            region.create(dib, toColorRef(transparent));
            QVERIFY(samePixels(region.region()->toQRegion(), expected));
            // contains is checked pixel by pixel as well, since it answers from the column runs
            // directly and not through toQRegion.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    QCOMPARE(region.region()->contains(x, y), expected.contains(QPoint(x, y)));
        }
    }

    // Any rectangle, not just the cheap case the scan uses.
    void exclusiveOrMatchesQRegion()
    {
        QRandomGenerator random(99);
        for (int round = 0; round < 30; ++round) {
            // Width or height can be 0, so some rounds start from an empty region.
            const QRect start(int(random.bounded(5)), int(random.bounded(5)),
                              int(random.bounded(12)), int(random.bounded(12)));
            ColumnRegion ours(start);
            QRegion theirs(start);
            for (int i = 0; i < 25; ++i) {
                // Left and top range from -3 to 17, so rectangles reach past every side of the
                // start rectangle and the region must grow in all directions.
                const int l = int(random.bounded(-3, 18)), t = int(random.bounded(-3, 18));
                const int w = int(random.bounded(1, 6)), h = int(random.bounded(1, 9));
                // The comparison shows that xorRect takes exclusive right and bottom edges, l + w
                // and t + h, where QRegion takes a width and a height.
                ours.xorRect(l, t, l + w, t + h);
                theirs ^= QRegion(l, t, w, h);
                QVERIFY(samePixels(ours.toQRegion(), theirs));
            }
            QCOMPARE(ours.boundingRect(), theirs.boundingRect());
        }
    }

    void applied()
    {
        PixelBuffer dib;
        dib.createFromPicture(pictureFromRows({"#..", "..."}));
        const QRegion outline = QRegion(0, 0, 3, 2) - QRegion(0, 0, 1, 1);
        FakeWindow first, second, never;
        ShapeRegion region;
        region.create(dib, 0);

        // Applying the same window twice calls setShape both times but lists the window once.
        region.setApplied(&first, true);
        region.setApplied(&first, true);
        QCOMPARE(region.appliedCount(), 1);
        QCOMPARE(first.shapes.size(), 2);
        QCOMPARE(*first.shapes.last(), outline);

        region.setApplied(&second, true);
        region.setApplied(&first, true);
        QCOMPARE(region.appliedCount(), 2);
        // Window indices start at 1; index 0 and any index past the count give nullptr.
        QCOMPARE(region.appliedWindow(1), &first);
        QCOMPARE(region.appliedWindow(2), &second);
        QCOMPARE(first.shapes.size(), 3);
        QVERIFY(first.isShaped());
        QVERIFY(region.isApplied(&second));
        QVERIFY(!region.isApplied(&never));
        QCOMPARE(region.appliedWindow(0), nullptr);
        QCOMPARE(region.appliedWindow(3), nullptr);

        // Removing a window that is not listed still gives it a null shape and leaves the count
        // unchanged.
        region.setApplied(&never, false);
        QCOMPARE(never.shapes.size(), 1);
        QVERIFY(!never.isShaped());
        QCOMPARE(region.appliedCount(), 2);

        // Removing a window makes it rectangular and shifts the remaining windows down to index 1.
        region.setApplied(&first, false);
        QVERIFY(!first.isShaped());
        QCOMPARE(region.appliedCount(), 1);
        QCOMPARE(region.appliedWindow(1), &second);
        QVERIFY(second.isShaped());

        region.setApplied(&second, false);
        QCOMPARE(region.appliedCount(), 0);
        QCOMPARE(region.appliedWindow(1), nullptr);
    }

    void destroyAndRecreateUnshapeEveryWindow()
    {
        PixelBuffer dib;
        dib.createFromPicture(pictureFromRows({"#.", ".."}));
        FakeWindow a, b;
        {
            ShapeRegion region;
            region.create(dib, 0);
            region.setApplied(&a, true);
            region.setApplied(&b, true);

            // A new Create goes through "no region": windows become rectangular.
            region.create(dib, 0);
            QVERIFY(!a.isShaped());
            QVERIFY(!b.isShaped());
            QCOMPARE(region.appliedCount(), 0);
            QVERIFY(region.hasRegion());

            region.setApplied(&a, true);
            region.setApplied(&b, true);
            // destroy also unshapes and drops every window, and leaves no region behind.
            region.destroy();
            QVERIFY(!a.isShaped());
            QVERIFY(!b.isShaped());
            QCOMPARE(region.appliedCount(), 0);
            QVERIFY(!region.hasRegion());

            region.setApplied(&a, true); // no region: the window stays rectangular
            QVERIFY(!a.isShaped());
            QCOMPARE(region.appliedCount(), 1);

            // Recreating while a is listed unshapes it and clears the list, so a must be applied
            // again to be shaped.
            region.create(dib, 0);
            region.setApplied(&a, true);
            QVERIFY(a.isShaped());
        }
        // The end of the object takes the shape off its windows.
        QVERIFY(!a.isShaped());
    }
};

// The tests need no display, so they run under a GUI-less main.
QTEST_GUILESS_MAIN(TestImagingShape)
#include "tst_imaging_shape.moc"
