#pragma once

#include "panes/paneid.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <array>

// The borderless clipping frames that hide each visible pane's edge and scroll bars.
enum class FrameId
{
    Banner,
    Menu,
    Centre,
    News,
    Player,
    Ticker
};
constexpr int FrameCount = 6;

struct FrameSpec
{
    enum class Stacking
    {
        Unchanged,
        SendToBack,
        BringToFront
    };

    FrameId id;
    QString name;
    PaneId pane;
    QSize paneSize;
    // Frame rectangle in main-window pixels.
    QRect rect;
    Stacking stacking;
    bool shownAtLoadEnd;
};

// The six frames in creation order, sized for the given scroll-bar extents: sbW is
// the width of a vertical scroll bar, sbH the height of a horizontal one.
std::array<FrameSpec, FrameCount> frameTable(int sbW, int sbH);

// Places of the panes that have no frame of their own.
QRect unframedPaneRect(PaneId id);
