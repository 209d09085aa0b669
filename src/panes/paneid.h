#pragma once

#include <QString>

// The panes of the main window, by role.
enum class PaneId
{
    Banner,
    Menu,
    Centre,
    News, // announcement reader, never shown
    Player,
    Colour, // theme-colour notifier, never shown
    Ticker,
    Recommend, // recommendation sender, never shown
};
constexpr int PaneCount = 8;

// The pane's object name, as the log and the widget tree show it.
QString paneName(PaneId id);
