// The program's own windows in the theme's colours: every text readable on its
// ground in every theme and both variants, the accent in the theme's hue, and the
// skin's text buttons readable in each of their states.
#include "app/themelook.h"
#include "app/themetable.h"

#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

// hslHueF is a fraction of a turn; the distance wraps around, so 350° and 10° give 20°, not 340°.
double hueDistance(const QColor& a, const QColor& b)
{
    const double d = std::fabs(a.hslHueF() - b.hslHueF()) * 360.0;
    return std::min(d, 360.0 - d);
}

} // namespace

class TestThemeLook final : public QObject
{
    Q_OBJECT

private slots:
    // Expected ratios are checked to within 0.01.
    void contrastFollowsTheWcagFormula_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x77, 0x33, 0x11) << QColor(0x77, 0x33, 0x11) << 1.0;
        // The usual reference pairs of contrast checkers.
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        // White given first shows that the lighter colour does not have to come second.
        QTest::newRow("order does not matter")
            << QColor(Qt::white) << QColor(0x00, 0x80, 0x00) << 5.14;
    }

    void contrastFollowsTheWcagFormula()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::fabs(ThemeLook::contrast(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(ThemeLook::contrast(a, b))));
    }

    // Every table row in both variants, plus the colour panel's extremes of saturation 1000 and 0.
    void everyTextReadsOnItsGround_data()
    {
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("variant");
        for (const ThemeRow& row : ThemeTable::rows()) {
            QTest::addRow("%s, dark", qPrintable(row.name))
                << row.hue << row.saturation << int(ThemeLook::Variant::Dark);
            QTest::addRow("%s, light", qPrintable(row.name))
                << row.hue << row.saturation << int(ThemeLook::Variant::Light);
        }
        // The colour panel's extremes.
        QTest::newRow("full saturation, dark") << 1800 << 1000 << int(ThemeLook::Variant::Dark);
        QTest::newRow("full saturation, light") << 1800 << 1000 << int(ThemeLook::Variant::Light);
        QTest::newRow("no saturation, light") << 0 << 0 << int(ThemeLook::Variant::Light);
    }

    void everyTextReadsOnItsGround()
    {
        QFETCH(int, hue);
        QFETCH(int, saturation);
        QFETCH(int, variant);
        const QPalette p =
            ThemeLook::palette(ThemeLook::accent(hue, saturation), ThemeLook::Variant(variant));
        // Each text role is paired with the ground it is drawn on.
        const struct
        {
            QPalette::ColorRole text;
            QPalette::ColorRole ground;
        } pairs[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::Text, QPalette::AlternateBase},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::PlaceholderText, QPalette::Base},
            {QPalette::Link, QPalette::Base},
            {QPalette::ToolTipText, QPalette::ToolTipBase},
        };
        // Only the Active and Inactive groups are checked; Disabled text is not held to the
        // minimum.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            for (const auto& pair : pairs) {
                const double ratio =
                    ThemeLook::contrast(p.color(group, pair.text), p.color(group, pair.ground));
                // On failure, shows both roles as enum numbers, the ratio, and both colours in
                // hex.
                QVERIFY2(ratio >= ThemeLook::minimumContrast,
                         qPrintable(QStringLiteral("role %1 on %2: %3 (%4 on %5)")
                                        .arg(pair.text)
                                        .arg(pair.ground)
                                        .arg(ratio)
                                        .arg(p.color(group, pair.text).name(),
                                             p.color(group, pair.ground).name())));
            }
        }
        // Dark windows are dark and light ones light: the variant is what was asked.
        const bool dark = ThemeLook::Variant(variant) == ThemeLook::Variant::Dark;
        QCOMPARE(p.color(QPalette::Window).lightnessF() < 0.5, dark);
    }

    // The windows wear the theme's hue (not the system's grey): the accent has the
    // hue of the theme's own dark colour, which the content pages use too.
    void theAccentHasTheThemesHue_data()
    {
        QTest::addColumn<int>("position");
        // Grey rows are left out, because Qt gives an achromatic colour a hue of -1, which would
        // make the distance meaningless.
        for (int i = 0; i < ThemeTable::rowCount; ++i)
            if (ThemeTable::rows()[std::size_t(i)].saturation > 0)
                QTest::addRow("%s", qPrintable(ThemeTable::rows()[std::size_t(i)].name)) << i;
    }

    void theAccentHasTheThemesHue()
    {
        QFETCH(int, position);
        const ThemeRow row = *ThemeTable::row(position);
        const QColor accent = ThemeLook::accent(row.hue, row.saturation);
        const QColor themeDark(QLatin1Char('#') + row.darkColour);
        QVERIFY2(hueDistance(accent, themeDark) < 25.0,
                 qPrintable(accent.name() + QLatin1String(" against ") + themeDark.name()));
        // This palette is built straight from hue and saturation, and both its window and its
        // highlight must stay within 25° of the theme's dark colour.
        const QPalette p = ThemeLook::palette(row.hue, row.saturation);
        QVERIFY2(p.color(QPalette::Window).hslSaturationF() > 0.05, "the window is grey");
        QVERIFY(hueDistance(p.color(QPalette::Window), themeDark) < 25.0);
        QVERIFY(hueDistance(p.color(QPalette::Highlight), themeDark) < 25.0);
    }

    // A bright theme (a green, a cyan) gets light windows with dark text; the
    // default blue and the warm ones dark windows.
    void theVariantFollowsTheThemesBrightness_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("variant");
        QTest::newRow("Mavi") << "Mavi" << int(ThemeLook::Variant::Dark);
        QTest::newRow("Kavun") << "Kavun" << int(ThemeLook::Variant::Dark);
        QTest::newRow("Elma") << "Elma" << int(ThemeLook::Variant::Light);
        QTest::newRow("Gece Görüşü") << "Gece Görüşü" << int(ThemeLook::Variant::Light);
    }

    void theVariantFollowsTheThemesBrightness()
    {
        QFETCH(QString, theme);
        QFETCH(int, variant);
        // Looks the theme up by name and fails the case if no row has that name.
        for (const ThemeRow& row : ThemeTable::rows()) {
            if (row.name != theme)
                continue;
            QCOMPARE(int(ThemeLook::variantFor(ThemeLook::accent(row.hue, row.saturation))),
                     variant);
            return;
        }
        QFAIL("no such theme");
    }

    void skinButtonsReadInEveryState_data()
    {
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        for (const ThemeRow& row : ThemeTable::rows())
            QTest::addRow("%s", qPrintable(row.name)) << row.hue << row.saturation;
        // A saturation of 1000 with this hue stands for a bright yellow set on the free colour
        // panel.
        QTest::newRow("free panel, bright yellow") << 1885 << 1000;
    }

    void skinButtonsReadInEveryState()
    {
        QFETCH(int, hue);
        QFETCH(int, saturation);
        const QColor accent = ThemeLook::accent(hue, saturation);
        const QString style = ThemeLook::skinButtonStyle(accent);
        // Requiring "{" or ";" and a space before "color:" skips "background-color", so the first
        // match is the button's text colour; only lowercase six-digit hex is found.
        const QRegularExpression textColour(QStringLiteral("[{;] color: (#[0-9a-f]{6})"));
        const auto text = textColour.match(style);
        QVERIFY2(text.hasMatch(), qPrintable(style));
        const QColor ink(text.captured(1));
        // Every colour after "background" (the gradient's stops, hover, pressed).
        int grounds = 0;
        const QRegularExpression background(QStringLiteral("background: ([^;}]*)"));
        for (const auto& m : background.globalMatch(style)) {
            const QRegularExpression hex(QStringLiteral("#[0-9a-f]{6}"));
            for (const auto& c : hex.globalMatch(m.captured(1))) {
                ++grounds;
                const double ratio = ThemeLook::contrast(ink, QColor(c.captured(0)));
                QVERIFY2(ratio >= ThemeLook::minimumContrast,
                         qPrintable(c.captured(0) + QLatin1String(": ") + QString::number(ratio)));
            }
        }
        // Exactly four ground colours, so any style that adds or drops a gradient stop, a hover
        // colour or a pressed colour fails here.
        QCOMPARE(grounds, 4);
        // The focus ring stands out on the skin's dark blue surroundings.
        QVERIFY(ThemeLook::contrast(ThemeLook::focusRingColour(accent), QColor(6, 10, 20)) >= 3.0);
    }
};

QTEST_MAIN(TestThemeLook)
#include "tst_theme_look.moc"
