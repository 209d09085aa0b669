#include "imaging/pixelbuffer.h"
#include "imaging/shaperegion.h"
#include "imaging/ui/widgetshape.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Keeps the last shape a window was given.
class RecordingWindow final : public ShapeableWindow
{
public:
    void setShape(const QRegion* region) override { last = region ? *region : QRegion(); }
    QRegion last;
};

QImage randomPicture(int width, int height, QRgb transparent, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Mostly the transparent colour, in blobs; now and then a colour one
            // step away from it, which must stay.
            const quint32 r = random.bounded(8);
            QRgb c = transparent;
            if (r == 0)
                c = transparent ^ 0x000001;
            else if (r < 4)
                c = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
            image.setPixel(x, y, c);
        }
    return image;
}
} // namespace

class TestImagingWidgetShape final : public QObject
{
    Q_OBJECT

private slots:
    void masksAndUnmasks()
    {
        QWidget window;
        window.resize(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WidgetShape shape(&window);

        const QRegion outline = QRegion(0, 0, 40, 30) - QRegion(0, 0, 5, 5);
        shape.setShape(&outline);
        QCOMPARE(window.mask(), outline);

        shape.setShape(nullptr);
        QVERIFY(window.mask().isEmpty());

        // An outline without pixels must hide the window, not fall back to its
        // rectangle as an empty mask would.
        const QRegion nothing;
        shape.setShape(&nothing);
        QVERIFY(!window.mask().isEmpty());
        QVERIFY(!window.mask().intersects(window.rect()));
    }

    // The window receives its shape from Qt's bitmap route (in a GUI application);
    // it must hold exactly the pixels of the column runs the rest of the program
    // reads, and those of a pixel-by-pixel reading of the picture.
    void bitmapRouteGivesTheColumnRunPixels_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRgb>("transparent");
        const QImage skin(QStringLiteral(ZAVREK_SOURCE_DIR "/data/skin/mavi/back.gif"));
        QVERIFY(!skin.isNull());
        QTest::newRow("default skin") << skin << qRgb(0, 0, 0);
        QTest::newRow("random, black, padded rows")
            << randomPicture(37, 23, qRgb(0, 0, 0), 1) << qRgb(0, 0, 0);
        QTest::newRow("random, magenta")
            << randomPicture(64, 40, qRgb(255, 0, 255), 2) << qRgb(255, 0, 255);
        QTest::newRow("random, uneven colour")
            << randomPicture(19, 50, qRgb(12, 200, 77), 3) << qRgb(12, 200, 77);
        QImage none(9, 7, QImage::Format_RGB32);
        none.fill(qRgb(1, 2, 3));
        QTest::newRow("all transparent") << none << qRgb(1, 2, 3);
    }

    void bitmapRouteGivesTheColumnRunPixels()
    {
        QFETCH(QImage, picture);
        QFETCH(QRgb, transparent);
        PixelBuffer dib;
        dib.createFromPicture(picture);
        // The window outlives its place in the region's list.
        RecordingWindow window;
        ShapeRegion region;
        const std::uint32_t colorRef = std::uint32_t(qRed(transparent)) |
                                       std::uint32_t(qGreen(transparent)) << 8 |
                                       std::uint32_t(qBlue(transparent)) << 16;
        region.create(dib, colorRef);
        QVERIFY(region.region());
        region.setApplied(&window, true);

        QRegion pixelByPixel;
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                if ((rgb.pixel(x, y) & 0xFFFFFF) != (transparent & 0xFFFFFF))
                    pixelByPixel += QRect(x, y, 1, 1);
        const QRegion runs = region.region()->toQRegion();
        QVERIFY((window.last ^ runs).isEmpty());
        QVERIFY((window.last ^ pixelByPixel).isEmpty());
        QCOMPARE(window.last.boundingRect(), runs.boundingRect());
    }

    void outlivesItsWidget()
    {
        auto* window = new QWidget;
        WidgetShape shape(window);
        delete window;
        const QRegion outline(0, 0, 3, 3);
        shape.setShape(&outline); // must not touch the deleted widget
        QCOMPARE(shape.widget(), nullptr);
    }
};

QTEST_MAIN(TestImagingWidgetShape)
#include "tst_imaging_widgetshape_ui.moc"
