/*
 * Drives the theme controller against a recording fake window, three fake browser panes and a
 * temporary program folder, and checks what it asks of each. Fixture builds a fresh controller for
 * each case; its token supplier takes 111, 222, 333, 444 in turn. applyTheme reads the row number
 * from themes.dat, loads the colour page without a token, updates tooltips and sliders, and
 * repaints. Arrow presses either step through the rows, writing the file and loading the colour
 * and menu pages with the next token, or, with Shift and the right button, toggle a colour panel
 * whose timer is tested tick by tick.
 */
#include "app/themecontroller.h"
#include "imaging/hsltransform.h"
#include "support/fakebrowserpane.h"
#include "support/fakes.h"

#include <QColor>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {

const QString kContent = QStringLiteral("http://content.test");

QString colourUrl(const QString& light, const QString& dark)
{
    // Builds the colour page address that the tests expect, with the light colour first and the
    // dark one second.
    return kContent + "/zavrek_tr_v3/renkkodu.asp?acik_renk=" + light + "&koyu_renk=" + dark;
}

// Records what the logic asks of the window.
class FakeThemeView final : public ThemeView
{
public:
    bool setArrowImage(Arrow arrow, const QString& filePath) override
    {
        // Logs only the last path part of the image, so the tests compare names such as
        // "color_left_down.gif".
        log << QStringLiteral("arrow %1 %2")
                   .arg(arrow == Arrow::Left ? "left" : "right", filePath.section('/', -1));
        return true;
    }
    void setArrowToolTips(const QString& text) override
    {
        toolTip = text;
        log << "tooltips " + text;
    }
    void setColourPanelVisible(bool visible) override
    {
        panelVisible = visible;
        log << (visible ? "panel show" : "panel hide");
    }
    bool isColourPanelVisible() const override { return panelVisible; }
    void setHueSlider(int value) override { hueSlider = value; }
    void setSaturationSlider(int value) override { saturationSlider = value; }
    void setHueLabel(const QString& text) override { hueLabel = text; }
    void setSaturationLabel(const QString& text) override { saturationLabel = text; }
    void showRecolouredSurfaces() override
    {
        ++repaints;
        log << "repaint";
    }

    QStringList log;
    // "(none)" tells a tooltip that was never set apart from an empty one.
    QString toolTip = QStringLiteral("(none)");
    bool panelVisible = false;
    // These start values match what the cases for rows outside the table expect to see on the
    // sliders.
    int hueSlider = 0;
    int saturationSlider = 100;
    QString hueLabel;
    QString saturationLabel;
    int repaints = 0;
};

// A controller wired to fakes, with a program folder of its own.
struct Fixture
{
    Fixture()
    {
        // Each entry of the token list can be taken once; the tests step at most twice on one
        // fixture.
        state.bases.content = kContent;
        state.skinName = QStringLiteral("mavi");
        controller =
            std::make_unique<ThemeController>(view, surfaces, colour, menu, banner, state, settings,
                                              folder, [this] { return tokens.takeFirst(); });
    }
    void writeThemes(const QByteArray& bytes) const
    {
        // A failed open fails the test but only returns from this helper.
        QFile f(home.file("themes.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray themesFile() const
    {
        QFile f(home.file("themes.dat"));
        // "(missing)" tells an absent file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    void clearLogs()
    {
        // Clears every log so that later checks see only what the next action did.
        view.log.clear();
        banner.clearLog();
        menu.clearLog();
        colour.clearLog();
    }

    // Members are built in the order they are declared: the folder needs home's path, settings
    // needs the folder, and the controller is built last in the constructor.
    TempHome home;
    ProgramFolder folder{home.path()};
    SettingsFiles settings{folder};
    ProgramState state;
    FakeThemeView view;
    SkinSurfaces surfaces;
    FakeBrowserPane colour{"colourPane"};
    FakeBrowserPane menu{"menuPane"};
    FakeBrowserPane banner{"bannerPane"};
    QList<int> tokens = {111, 222, 333, 444};
    std::unique_ptr<ThemeController> controller;
};

} // namespace

class TestThemeController final : public QObject
{
    Q_OBJECT

private slots:
    // Activation: colour request without a token, then a reload, tooltips and sliders.
    void applyTheme_data()
    {
        // An empty byte array means that no themes.dat is written at all.
        QTest::addColumn<QByteArray>("themesDat");
        QTest::addColumn<int>("position"); // -1: no row
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::newRow("no file: first theme")
            << QByteArray() << 0 << colourUrl("C6D3F7", "105DDE") << "Mavi" << 3600 << 150;
        // Spaces around the number and a CRLF ending are read, so " 13 \r\n" selects row 13, the
        // last one.
        QTest::newRow("last theme") << QByteArray(" 13 \r\n") << 13 << colourUrl("DDDDDD", "828282")
                                    << "Metalik Gri" << 0 << 0;
        // A file holding only a line end acts like a missing file and selects row 0.
        QTest::newRow("only a line end")
            << QByteArray("\r\n") << 0 << colourUrl("C6D3F7", "105DDE") << "Mavi" << 3600 << 150;
        QTest::newRow("turkish name") << QByteArray(" 6 \r\n") << 6 << colourUrl("CEEBCE", "42B231")
                                      << QStringLiteral("Yeşil") << 1080 << 110;
        // Outside the table: empty colours and tooltip, sliders keep their values.
        QTest::newRow("past the end")
            << QByteArray(" 14 \r\n") << -1 << colourUrl("", "") << "" << 0 << 100;
        // A negative number or text that is not a number falls outside the table, just like 14.
        QTest::newRow("negative") << QByteArray(" -1 \r\n") << -1 << colourUrl("", "") << "" << 0
                                  << 100;
        QTest::newRow("not a number")
            << QByteArray("mavi\r\n") << -1 << colourUrl("", "") << "" << 0 << 100;
    }
    void applyTheme()
    {
        QFETCH(QByteArray, themesDat);
        QFETCH(int, position);
        QFETCH(QString, url);
        QFETCH(QString, toolTip);
        QFETCH(int, hue);
        QFETCH(int, saturation);
        Fixture f;
        if (!themesDat.isEmpty())
            f.writeThemes(themesDat);

        f.controller->applyTheme();

        // On activation the colour page has no "&id=" part and is followed by a refresh; the menu
        // pane is left alone.
        QCOMPARE(f.colour.m_log, (QStringList{"navigate " + url, "refresh"}));
        QVERIFY(f.menu.m_log.isEmpty());
        QCOMPARE(f.controller->position(), position < 0 ? std::nullopt : std::optional(position));
        QCOMPARE(f.view.toolTip, toolTip);
        QCOMPARE(f.controller->hue(), hue);
        QCOMPARE(f.controller->saturation(), saturation);
        QCOMPARE(f.view.hueSlider, hue);
        QCOMPARE(f.view.saturationSlider, saturation);
        QCOMPARE(f.view.hueLabel, QString::number(hue));
        // The view must repaint at least once, and the repaint must be the last thing it does.
        QVERIFY(f.view.repaints >= 1);
        QCOMPARE(f.view.log.last(), QStringLiteral("repaint"));
        // Activation never writes the file: a missing file stays missing and an existing one keeps
        // its bytes.
        QCOMPARE(f.themesFile(), themesDat.isEmpty() ? QByteArray("(missing)") : themesDat);
    }

    // Slider moves recolour at once but are not kept: the next activation restores.
    void slidersRecolourAndActivationRestores()
    {
        Fixture f;
        f.writeThemes(" 6 \r\n");
        f.controller->applyTheme();
        const int before = f.view.repaints;
        f.controller->hueSliderChanged(2000);
        f.controller->saturationSliderChanged(700);
        // Each slider move repaints once and updates its label, but does not touch themes.dat.
        QCOMPARE(f.view.repaints, before + 2);
        QCOMPARE(f.view.hueLabel, QStringLiteral("2000"));
        QCOMPARE(f.view.saturationLabel, QStringLiteral("700"));
        QCOMPARE(f.themesFile(), QByteArray(" 6 \r\n"));

        f.controller->applyTheme();
        // Applying again brings back row 6's values (1080, 110), dropping the slider moves.
        QCOMPARE(f.controller->hue(), 1080);
        QCOMPARE(f.controller->saturation(), 110);
        QCOMPARE(f.view.hueSlider, 1080);
        QCOMPARE(f.view.saturationLabel, QStringLiteral("110"));
    }

    // At either end, and to the left from no row, a press shows the pressed image
    // and recolours but sends, writes and retitles nothing.
    void stepAtEnds_data()
    {
        QTest::addColumn<QByteArray>("themesDat");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("left at Mavi") << QByteArray(" 0 \r\n") << true << "Mavi";
        QTest::newRow("right at Metalik Gri") << QByteArray(" 13 \r\n") << false << "Metalik Gri";
        QTest::newRow("left with no row") << QByteArray(" 99 \r\n") << true << "";
    }
    void stepAtEnds()
    {
        QFETCH(QByteArray, themesDat);
        QFETCH(bool, left);
        QFETCH(QString, toolTip);
        Fixture f;
        f.writeThemes(themesDat);
        f.controller->applyTheme();
        const auto position = f.controller->position();
        f.clearLogs();

        // A left press at row 0, a right press at row 13, and a left press with no row all stay
        // where they are.
        f.controller->arrowPressed(left ? ThemeView::Arrow::Left : ThemeView::Arrow::Right,
                                   Qt::LeftButton, Qt::NoModifier);

        QCOMPARE(f.view.log, (QStringList{left ? "arrow left color_left_down.gif"
                                               : "arrow right color_right_down.gif",
                                          "repaint"}));
        QVERIFY(f.colour.m_log.isEmpty());
        QVERIFY(f.menu.m_log.isEmpty());
        QCOMPARE(f.view.toolTip, toolTip);
        QCOMPARE(f.controller->position(), position);
        QCOMPARE(f.themesFile(), themesDat);

        const int repaints = f.view.repaints;
        f.controller->arrowReleased(left ? ThemeView::Arrow::Left : ThemeView::Arrow::Right);
        QCOMPARE(f.view.log.last(), left ? QStringLiteral("arrow left color_left.gif")
                                         : QStringLiteral("arrow right color_right.gif"));
        // The release puts back the unpressed image without another repaint.
        QCOMPARE(f.view.repaints, repaints); // a release does not recolour
    }

    void twoStepsRightFromMavi()
    {
        Fixture f;
        f.controller->applyTheme();
        f.clearLogs();

        f.controller->arrowPressed(ThemeView::Arrow::Right, Qt::LeftButton, Qt::NoModifier);
        // The file is written at once on the press, in the same " n \r\n" form that it is read in.
        QCOMPARE(f.themesFile(), QByteArray(" 1 \r\n"));
        f.controller->arrowReleased(ThemeView::Arrow::Right);
        // A right click without Shift steps like a left click.
        f.controller->arrowPressed(ThemeView::Arrow::Right, Qt::RightButton, Qt::NoModifier);

        // Each step takes the next token (111, then 222), adds it as "&id=" to the colour page and
        // as "?id=" to the menu page, and refreshes nothing.
        QCOMPARE(f.colour.navigations(), (QStringList{colourUrl("DEEBC6", "7BAE18") + "&id=111",
                                                      colourUrl("EFE7CE", "C69A31") + "&id=222"}));
        QCOMPARE(f.menu.navigations(), (QStringList{kContent + "/zavrek_tr_v3/menu4.asp?id=111",
                                                    kContent + "/zavrek_tr_v3/menu4.asp?id=222"}));
        QVERIFY(!f.colour.m_log.contains("refresh"));
        QCOMPARE(f.themesFile(), QByteArray(" 2 \r\n"));
        QCOMPARE(f.controller->position(), std::optional(2));
        QCOMPARE(f.view.toolTip, QStringLiteral("Kahve"));
        QCOMPARE(f.controller->hue(), 1696);
        QCOMPARE(f.controller->saturation(), 110);
        QCOMPARE(f.view.hueSlider, 1696);
    }

    void rightFromNoRowGoesToFirst()
    {
        Fixture f;
        f.writeThemes(" 42 \r\n");
        f.controller->applyTheme();
        f.controller->arrowPressed(ThemeView::Arrow::Right, Qt::LeftButton, Qt::NoModifier);
        // With no row, a right step goes to row 0 and uses the first token.
        QCOMPARE(f.controller->position(), std::optional(0));
        QCOMPARE(f.themesFile(), QByteArray(" 0 \r\n"));
        QCOMPARE(f.colour.lastNavigation(), colourUrl("C6D3F7", "105DDE") + "&id=111");
        QCOMPARE(f.view.toolTip, QStringLiteral("Mavi"));
    }

    void stepLeft()
    {
        Fixture f;
        f.writeThemes(" 9 \r\n");
        f.controller->applyTheme();
        // A middle button press steps as well: row 9 left gives row 8.
        f.controller->arrowPressed(ThemeView::Arrow::Left, Qt::MiddleButton, Qt::NoModifier);
        QCOMPARE(f.controller->position(), std::optional(8));
        QCOMPARE(f.view.toolTip, QStringLiteral("Kavun"));
        QCOMPARE(f.themesFile(), QByteArray(" 8 \r\n"));
    }

    // Only a right press with Shift alone toggles the panel; every other press steps.
    void panelToggle_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("shift right") << int(Qt::RightButton) << int(Qt::ShiftModifier) << true;
        QTest::newRow("shift right, keypad flag")
            << int(Qt::RightButton) << int(Qt::ShiftModifier | Qt::KeypadModifier) << true;
        QTest::newRow("shift ctrl right")
            << int(Qt::RightButton) << int(Qt::ShiftModifier | Qt::ControlModifier) << false;
        QTest::newRow("ctrl right") << int(Qt::RightButton) << int(Qt::ControlModifier) << false;
        QTest::newRow("shift left") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false;
    }
    void panelToggle()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, toggles);
        // Each arrow gets a fresh fixture at row 5, so a step in either direction moves the
        // position off 5.
        for (auto arrow : {ThemeView::Arrow::Left, ThemeView::Arrow::Right}) {
            Fixture f;
            f.writeThemes(" 5 \r\n");
            f.controller->applyTheme();
            f.clearLogs();
            const auto press = [&] {
                f.controller->arrowPressed(arrow, Qt::MouseButton(button),
                                           Qt::KeyboardModifiers(modifiers));
            };
            press();
            if (!toggles) {
                QVERIFY(!f.view.panelVisible);
                QVERIFY(f.controller->position() != std::optional(5));
                continue;
            }
            // The first toggle only shows the panel and starts its 3000 ms timer with the tick
            // count reset to 0.
            QCOMPARE(f.view.log, QStringList{"panel show"});
            QVERIFY(f.controller->panelTimer().isActive());
            QCOMPARE(f.controller->panelTimer().interval(), 3000);
            QCOMPARE(f.state.panelTicks, 0);
            press();
            // The second press hides the panel, and no page, position or file changes.
            QCOMPARE(f.view.log, (QStringList{"panel show", "panel hide"}));
            QVERIFY(f.colour.m_log.isEmpty());
            QVERIFY(f.menu.m_log.isEmpty());
            QCOMPARE(f.controller->position(), std::optional(5));
            QCOMPARE(f.themesFile(), QByteArray(" 5 \r\n"));
        }
    }

    void closePictureHidesPanel()
    {
        Fixture f;
        f.controller->arrowPressed(ThemeView::Arrow::Left, Qt::RightButton, Qt::ShiftModifier);
        QVERIFY(f.view.panelVisible);
        f.controller->colourPanelCloseClicked();
        QVERIFY(!f.view.panelVisible);
    }

    // The timer counts five ticks and runs out on the sixth; a restart (the about
    // button while the panel is open) counts again with the new interval.
    void panelTimerRunsOutOnSixthTick()
    {
        Fixture f;
        // The banner's current address is what it is sent back to when the timer runs out.
        f.banner.setLocation("http://content.test/hakkinda.asp");
        f.controller->arrowPressed(ThemeView::Arrow::Right, Qt::RightButton, Qt::ShiftModifier);
        f.controller->panelTimerTick();
        f.controller->panelTimerTick();
        QCOMPARE(f.state.panelTicks, 2);

        // Restarting resets the ticks to 0 and takes the new interval.
        f.controller->startPanelTimer(1000);
        QCOMPARE(f.state.panelTicks, 0);
        QCOMPARE(f.controller->panelTimer().interval(), 1000);
        for (int tick = 1; tick <= 5; ++tick) {
            f.controller->panelTimerTick();
            QCOMPARE(f.state.panelTicks, tick);
            QVERIFY(f.view.panelVisible);
            QVERIFY(f.controller->panelTimer().isActive());
            QVERIFY(f.banner.m_log.isEmpty());
        }
        // The sixth tick stops the timer, hides the panel and loads the banner's address again.
        f.controller->panelTimerTick();
        QVERIFY(!f.controller->panelTimer().isActive());
        QVERIFY(!f.view.panelVisible);
        QCOMPARE(f.banner.m_log, QStringList{"navigate http://content.test/hakkinda.asp"});
    }

    void stopPanelTimer()
    {
        Fixture f;
        f.controller->startPanelTimer(1000);
        f.controller->stopPanelTimer();
        QVERIFY(!f.controller->panelTimer().isActive());
    }

    // The sliders reach the pixels: a theme's turn and factor colour the window.
    void themeColoursTheSkin_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("hue"); // -1: grey
        QTest::newRow("Mavi") << 0 << 218;
        QTest::newRow("Yeşil") << 6 << 110;
        QTest::newRow("Kızıl") << 9 << 358;
        QTest::newRow("Metalik Gri") << 13 << -1;
    }
    void themeColoursTheSkin()
    {
        QFETCH(int, position);
        QFETCH(int, hue);
        Fixture f;
        QImage skin(40, 30, QImage::Format_RGB32);
        // The skin is filled with one HSL colour, and the corner pixel is black, so the shift in
        // hue and saturation can be seen apart from a pixel that must stay black.
        skin.fill(QColor::fromHsl(218, 140, 110));
        skin.setPixel(0, 0, qRgb(0, 0, 0));
        f.controller->surfaces().setPicture(SkinSurfaces::Window, skin);
        // The About picture is a 5×5 copy, so pixel (3,3) lies inside it.
        f.controller->surfaces().setPicture(SkinSurfaces::About, skin.copy(0, 0, 5, 5));
        f.writeThemes(QByteArray(" ") + QByteArray::number(position) + " \r\n");
        f.controller->applyTheme();
        for (auto surface : {SkinSurfaces::Window, SkinSurfaces::About}) {
            const QColor pixel = f.controller->surfaces().shown(surface).pixelColor(3, 3);
            // Metalik Gri only needs a saturation of 0; a grey has no useful hue to compare.
            if (hue < 0)
                QCOMPARE(pixel.hslSaturation(), 0);
            else
                QVERIFY2(std::abs(pixel.hslHue() - hue) <= 2, qPrintable(pixel.name()));
            QCOMPARE(f.controller->surfaces().shown(surface).pixelColor(0, 0), QColor(Qt::black));
        }
    }
};

QTEST_GUILESS_MAIN(TestThemeController)
#include "tst_theme_controller.moc"
