/*
 * Maps each pane role to the object name under which the log and the widget tree show that pane.
 */
#include "panes/paneid.h"

QString paneName(PaneId id)
{
    switch (id) {
    case PaneId::Banner:
        return QStringLiteral("bannerPane");
    case PaneId::Menu:
        return QStringLiteral("menuPane");
    case PaneId::Centre:
        return QStringLiteral("centrePane");
    case PaneId::News:
        return QStringLiteral("newsPane");
    case PaneId::Player:
        return QStringLiteral("playerPane");
    case PaneId::Colour:
        return QStringLiteral("colourPane");
    case PaneId::Ticker:
        return QStringLiteral("tickerPane");
    case PaneId::Recommend:
        return QStringLiteral("recommendPane");
    }
    // Reached only for a value cast outside the eight enumerators, since the switch names every
    // one.
    return {};
}
