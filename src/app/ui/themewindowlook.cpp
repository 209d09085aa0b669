#include "app/ui/themewindowlook.h"

#include "app/themecontroller.h"
#include "app/themelook.h"

#include <QWidget>

void applyThemeLook(QWidget* window, const ThemeController& themes)
{
    if (!window)
        return;
    // Set on the window, the palette reaches every child that has none of its own.
    window->setPalette(ThemeLook::palette(themes.hue(), themes.saturation()));
    window->setAutoFillBackground(true);
}
