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
        QTest::newRow("Label6") << "Label6" << QRect(204, 44, 89, 17);
        QTest::newRow("scrHue") << "scrHue" << QRect(304, 44, 233, 17);
        QTest::newRow("Label1") << "Label1" << QRect(540, 44, 33, 17);
        QTest::newRow("Label7") << "Label7" << QRect(204, 68, 89, 17);
        QTest::newRow("scrSaturation") << "scrSaturation" << QRect(304, 68, 233, 17);
        QTest::newRow("Label3") << "Label3" << QRect(540, 68, 33, 17);
        QTest::newRow("Picture8") << "Picture8" << QRect(716, 2, 21, 21);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget window;
        ColourPanel panel(&window);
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
        QCOMPARE(panel.scrHue()->maximum(), 3600);
        QCOMPARE(panel.scrSaturation()->maximum(), 1000);
        QCOMPARE(panel.scrSaturation()->value(), 100);

        panel.setHueSlider(1080);
        panel.setSaturationSlider(110);
        QCOMPARE(panel.scrHue()->value(), 1080);
        QVERIFY(hue.isEmpty() && saturation.isEmpty());

        panel.scrHue()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        panel.scrSaturation()->triggerAction(QAbstractSlider::SliderSingleStepSub);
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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&panel, &ColourPanel::closeClicked);
        QTest::mouseClick(panel.picture8(), Qt::RightButton);
        QCOMPARE(closed.count(), 0);
        QTest::mouseClick(panel.picture8(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestThemePanelUi)
#include "tst_theme_panel_ui.moc"
