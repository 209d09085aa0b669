#include "app/ui/themewindowlook.h"

#include "app/themecontroller.h"
#include "app/themelook.h"

#include <QCheckBox>
#include <QWidget>

void applyThemeLook(QWidget* window, const ThemeController& themes)
{
    applyThemeLook(window, themes.hue(), themes.saturation());
}

void applyThemeLook(QWidget* window, int hueTenths, int saturationHundredths)
{
    if (!window)
        return;
    // Set on the window, the palette reaches every child that has none of its own.
    const QPalette palette = ThemeLook::palette(hueTenths, saturationHundredths);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // The style draws a check box's edge a shade off the window, which vanishes on
    // a dark one: the boxes get an edge in the text's colour. Set on the boxes
    // alone, since a style sheet on the window would stand in for its palette.
    // A grayed (partly ticked) box shows a bar across its middle, so it is not
    // taken for an unticked one.
    const QString box =
        QStringLiteral("QCheckBox { color: %1; }"
                       "QCheckBox::indicator { width: 8px; height: 8px; padding: 2px;"
                       " border: 1px solid %1; border-radius: 2px; background: %2; }"
                       "QCheckBox::indicator:checked { background-clip: content; background: %1; }"
                       "QCheckBox::indicator:indeterminate { background-clip: content;"
                       " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %2,"
                       " stop: 0.3 %2, stop: 0.31 %1, stop: 0.69 %1, stop: 0.7 %2, stop: 1 %2); }")
            .arg(palette.color(QPalette::WindowText).name(), palette.color(QPalette::Base).name());
    for (QCheckBox* check : window->findChildren<QCheckBox*>())
        check->setStyleSheet(box);
}
