#include "app/ui/themewindowlook.h"

#include "app/themecontroller.h"
#include "app/themelook.h"

#include <QCheckBox>
#include <QWidget>

void applyThemeLook(QWidget* window, const ThemeController& themes)
{
    if (!window)
        return;
    // Set on the window, the palette reaches every child that has none of its own.
    const QPalette palette = ThemeLook::palette(themes.hue(), themes.saturation());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // The style draws a check box's edge a shade off the window, which vanishes on
    // a dark one: the boxes get an edge in the text's colour. Set on the boxes
    // alone, since a style sheet on the window would stand in for its palette.
    const QString box =
        QStringLiteral("QCheckBox { color: %1; }"
                       "QCheckBox::indicator { width: 8px; height: 8px; padding: 2px;"
                       " border: 1px solid %1; border-radius: 2px; background: %2; }"
                       "QCheckBox::indicator:checked { background-clip: content; background: %1; }")
            .arg(palette.color(QPalette::WindowText).name(), palette.color(QPalette::Base).name());
    for (QCheckBox* check : window->findChildren<QCheckBox*>())
        check->setStyleSheet(box);
}
