#include "imaging/ui/widgetshape.h"

#include <QtTest>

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
