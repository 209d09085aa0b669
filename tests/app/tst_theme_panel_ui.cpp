/*
 * Checks the colour panel widget from the outside: where its named children sit, that its two
 * sliders emit change signals only for user actions and not for programmatic sets, and that its
 * close picture reacts only to a left click. Each test builds its own panel, some inside a parent
 * window, and reaches children through findChild or the panel's accessors.
 */
#include "app/ui/colourpanel.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class TestThemePanelUi final : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Child geometries are relative to the panel: slider rows are 24 pixels apart (44, 68),
        // each caption ends at x 293, each slider spans 304 to 536 and each value label starts at
        // 540.
        QTest::newRow("hueCaption") << "hueCaption" << QRect(204, 44, 89, 17);
        QTest::newRow("hueSlider") << "hueSlider" << QRect(304, 44, 233, 17);
        QTest::newRow("hueValueLabel") << "hueValueLabel" << QRect(540, 44, 33, 17);
        QTest::newRow("saturationCaption") << "saturationCaption" << QRect(204, 68, 89, 17);
        QTest::newRow("saturationSlider") << "saturationSlider" << QRect(304, 68, 233, 17);
        QTest::newRow("saturationValueLabel") << "saturationValueLabel" << QRect(540, 68, 33, 17);
        QTest::newRow("colourPanelClose") << "colourPanelClose" << QRect(716, 2, 21, 21);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget window;
        ColourPanel panel(&window);
        // Checked in every data row: a panel created with a parent sits at (38, 68), measures
        // 749x120 and starts hidden.
        QCOMPARE(panel.geometry(), QRect(38, 68, 749, 120));
        QVERIFY(panel.isHidden());
        auto* child = panel.findChild<QWidget*>(name);
        QVERIFY(child);
        QCOMPARE(child->geometry(), geometry);
    }

    void slidersReportOnlyTheUser()
    {
        ColourPanel panel;
        QSignalSpy hue(&panel, &ColourPanel::hueChanged);
        QSignalSpy saturation(&panel, &ColourPanel::saturationChanged);
        QCOMPARE(panel.hueSlider()->maximum(), 3600);
        QCOMPARE(panel.saturationSlider()->maximum(), 1000);
        QCOMPARE(panel.saturationSlider()->value(), 100);

        // The programmatic setters move the sliders without emitting, so both spies must still be
        // empty afterwards.
        panel.setHueSlider(1080);
        panel.setSaturationSlider(110);
        QCOMPARE(panel.hueSlider()->value(), 1080);
        QVERIFY(hue.isEmpty() && saturation.isEmpty());

        panel.hueSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        panel.saturationSlider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // The hue page step is 100 (1080 + 100 = 1180) and the saturation single step is 1 (110 −
        // 1 = 109).
        QCOMPARE(hue.takeFirst().at(0).toInt(), 1180);
        QCOMPARE(saturation.takeFirst().at(0).toInt(), 109);
    }

    void closePictureClicks()
    {
        QWidget window;
        window.resize(842, 631);
        ColourPanel panel(&window);
        panel.show();
        window.show();
        // The window must be mapped before synthetic mouse clicks reach the close picture.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&panel, &ColourPanel::closeClicked);
        QTest::mouseClick(panel.colourPanelClose(), Qt::RightButton);
        QCOMPARE(closed.count(), 0);
        QTest::mouseClick(panel.colourPanelClose(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestThemePanelUi)
#include "tst_theme_panel_ui.moc"
