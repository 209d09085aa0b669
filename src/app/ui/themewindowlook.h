#pragma once

class QWidget;
class ThemeController;

// Gives one of the program's own windows (the options dialog, the lists window)
// the current colour theme's look: the skin's hue, a dark or a light variant as
// the theme's brightness asks, every text at least 4.5:1 on its ground. Call it
// once the window is built and again when the theme changes.
void applyThemeLook(QWidget* window, const ThemeController& themes);
// The same for a theme given as the colour panel's sliders give it.
void applyThemeLook(QWidget* window, int hueTenths, int saturationHundredths);
