/*
 * Derives every colour from one accent, which is the skin blue turned by hslTurnColour; shade
 * re-lights that accent at fixed lightnesses and caps its saturation. Text colours go through
 * readableOn, which steps their lightness towards black or white until the WCAG contrast with
 * their ground reaches minimumContrast. Button grounds go through groundForWhite instead, which
 * darkens them until white text reads on them. channel and luminance give the relative luminance
 * that contrast and variantFor compare.
 */
#include "app/themelook.h"

#include "imaging/hsltransform.h"

#include <QtMath>

#include <algorithm>

namespace {

// The skin's own blue, as the bundled skin paints its panels (hue about 218°).
constexpr QRgb kSkinBlue = qRgb(0x1E, 0x4E, 0xB0);

// Linearises one 8-bit sRGB channel into 0..1: 0 gives 0 and 255 gives 1.0.
double channel(double c)
{
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    // The green channel weighs most, so white gives 1.0 and black gives 0.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The accent's hue at the given lightness (0..1); its saturation held to `maxSat`
// so that large surfaces do not glare.
QColor shade(const QColor& accent, double lightness, double maxSat = 0.6)
{
    // Qt reports a hue of -1 for greys, so an achromatic accent takes hue 0.
    const double hue = accent.hslHueF() < 0 ? 0 : accent.hslHueF();
    const double sat = std::min(double(accent.hslSaturationF()), maxSat);
    return QColor::fromHslF(float(hue), float(sat), float(std::clamp(lightness, 0.0, 1.0)));
}

// Moves `text` towards black or white, keeping its hue, until it reads on `ground`.
QColor readableOn(QColor text, const QColor& ground)
{
    // Against a ground of luminance L, black gives (L+0.05)/0.05 and white gives 1.05/(L+0.05);
    // the two are equal near L = 0.179, so grounds above 0.18 leave more room for darker text.
    const bool darken = luminance(ground) > 0.18;
    // Each step moves lightness by 0.02, so 50 steps cross the whole range and the 100-step cap
    // cannot end the loop early.
    for (int i = 0; i < 100 && ThemeLook::contrast(text, ground) < ThemeLook::minimumContrast;
         ++i) {
        const double l = text.lightnessF() + (darken ? -0.02 : 0.02);
        text = QColor::fromHslF(std::max(0.0f, text.hslHueF()), text.hslSaturationF(),
                                float(std::clamp(l, 0.0, 1.0)));
    }
    // If even the end of the range falls short, the pure extreme is taken.
    if (ThemeLook::contrast(text, ground) < ThemeLook::minimumContrast)
        text = darken ? QColor(Qt::black) : QColor(Qt::white);
    return text;
}

// Darkens `ground`, keeping its hue, until white text reads on it.
QColor groundForWhite(QColor ground)
{
    // Ends at the latest at lightness 0, which is black, where white reaches a contrast of 21.
    while (ThemeLook::contrast(Qt::white, ground) < ThemeLook::minimumContrast)
        ground = QColor::fromHslF(std::max(0.0f, ground.hslHueF()), ground.hslSaturationF(),
                                  std::max(0.0f, ground.lightnessF() - 0.02f));
    return ground;
}

} // namespace

QColor ThemeLook::accent(int hueTenths, int saturationHundredths)
{
    // The slider units are scaled here: 900 tenths turns the blue 90 degrees, and 100 hundredths
    // keeps its saturation.
    return QColor::fromRgb(
        hslTurnColour(kSkinBlue, float(hueTenths) / 10.0f, float(saturationHundredths) / 100.0f));
}

double ThemeLook::contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // White against black gives 1.05 / 0.05 = 21; a colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ThemeLook::Variant ThemeLook::variantFor(const QColor& accent)
{
    // An accent with a luminance above 0.3 gets the light windows.
    return luminance(accent) > 0.3 ? Variant::Light : Variant::Dark;
}

QPalette ThemeLook::palette(int hueTenths, int saturationHundredths)
{
    const QColor a = accent(hueTenths, saturationHundredths);
    return palette(a, variantFor(a));
}

QPalette ThemeLook::palette(const QColor& accent, Variant variant)
{
    const bool dark = variant == Variant::Dark;
    // The dark variant puts its grounds between 0.09 and 0.24 lightness, the light variant between
    // 0.85 and 0.985.
    const QColor window = shade(accent, dark ? 0.14 : 0.93);
    const QColor base = shade(accent, dark ? 0.09 : 0.985);
    const QColor alternate = shade(accent, dark ? 0.12 : 0.95);
    const QColor button = shade(accent, dark ? 0.24 : 0.85);
    const QColor highlight = shade(accent, dark ? 0.45 : 0.38, 0.75);
    // Each text role starts near an extreme with its saturation capped at 0.3, then is corrected
    // against the ground it is drawn on: text on base, window text on window, button text on
    // button.
    const QColor text = readableOn(shade(accent, dark ? 0.94 : 0.10, 0.3), base);
    const QColor windowText = readableOn(shade(accent, dark ? 0.94 : 0.10, 0.3), window);
    const QColor buttonText = readableOn(shade(accent, dark ? 0.96 : 0.08, 0.3), button);
    // The highlighted text starts as white and only moves if the highlight is too light for it.
    const QColor highlightedText = readableOn(QColor(Qt::white), highlight);
    const QColor link = readableOn(shade(accent, dark ? 0.75 : 0.30, 0.9), base);
    // Greyed-out text is not read: it only has to be told apart from the ground.
    const QColor disabled = dark ? window.lighter(220) : window.darker(160);

    QPalette p;
    // All three groups get the same colours; only Disabled swaps the three text roles for the
    // greyed colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, highlightedText);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, link);
        p.setColor(group, QPalette::LinkVisited, link);
        p.setColor(group, QPalette::Light, button.lighter(150));
        p.setColor(group, QPalette::Midlight, button.lighter(120));
        p.setColor(group, QPalette::Mid, button.darker(130));
        p.setColor(group, QPalette::Dark, button.darker(170));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::BrightText, highlightedText);
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::WindowText, off ? disabled : windowText);
        p.setColor(group, QPalette::Text, off ? disabled : text);
        p.setColor(group, QPalette::ButtonText, off ? disabled : buttonText);
        // QColor::darker with a factor below 100 lightens, so in the light variant the dark text
        // moves towards its ground, and readableOn then restores the contrast.
        p.setColor(group, QPalette::PlaceholderText,
                   readableOn(text.darker(dark ? 130 : 80), base));
    }
    return p;
}

QColor ThemeLook::focusRingColour(const QColor& accent)
{
    // Light enough to stand out on the dark skin in every theme.
    return readableOn(shade(accent, 0.85, 0.9), shade(accent, 0.2));
}

QString ThemeLook::skinButtonStyle(const QColor& accent)
{
    // White text on every state's ground: a bright theme gets deeper grounds.
    const QColor top = groundForWhite(shade(accent, 0.42, 0.7));
    // Each state ground is darkened on its own until white reads on it; the border carries no text
    // and is left as shaded.
    const QColor bottom = groundForWhite(shade(accent, 0.26, 0.7));
    const QColor hover = groundForWhite(shade(accent, 0.48, 0.7));
    const QColor pressed = groundForWhite(shade(accent, 0.20, 0.7));
    const QColor border = shade(accent, 0.68, 0.5);
    const QColor text(Qt::white);
    // The seven placeholders are filled in order: text, border, gradient top and bottom, hover,
    // pressed, focus ring.
    return QStringLiteral(
               "QPushButton { color: %1; border: 1px solid %2; border-radius: 3px; padding: 0px;"
               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, stop:1 %4); }"
               "QPushButton:hover { background: %5; }"
               "QPushButton:pressed { background: %6; }"
               "QPushButton:focus { border: 2px solid %7; }")
        .arg(text.name(), border.name(), top.name(), bottom.name(), hover.name(), pressed.name(),
             focusRingColour(accent).name());
}
