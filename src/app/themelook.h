#pragma once

#include <QColor>
#include <QPalette>

// The colours of the program's own windows (the options dialog, the lists window,
// the skin's text buttons), taken from the colour theme so that they sit on the
// skin instead of in the system's grey. The skin is drawn in one blue; a theme turns
// its hue and scales its saturation, and the same turn gives the windows' accent.
class ThemeLook
{
public:
    enum class Variant
    {
        Dark,
        Light
    };

    // The skin's blue after the theme's turn (tenths of a degree) and saturation
    // factor (hundredths), the units of the colour panel's sliders.
    static QColor accent(int hueTenths, int saturationHundredths);
    // A dark window with light text, or a light one with dark text, both in the
    // accent's hue. Every text role stands at least `minimumContrast` from the
    // background it is drawn on.
    static QPalette palette(const QColor& accent, Variant variant);
    // The variant whose text reads best on the accent itself: a bright theme (a
    // yellow, a cyan) gets the light windows, the rest the dark ones.
    static Variant variantFor(const QColor& accent);
    // Both at once, for a theme given as the sliders give it.
    static QPalette palette(int hueTenths, int saturationHundredths);

    // WCAG 2.1 contrast ratio of two opaque colours, 1..21.
    static double contrast(const QColor& a, const QColor& b);
    static constexpr double minimumContrast = 4.5;

    // The skin's text buttons ("Seçenekler", "Tam Ekran") drawn as raised pieces of
    // the skin in the theme's hue, with a focus ring that shows on the dark skin.
    static QString skinButtonStyle(const QColor& accent);
    // The colour of the keyboard focus ring on the skin.
    static QColor focusRingColour(const QColor& accent);
};
