#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <array>

// The panes of the main window, by role.
enum class PaneId
{
    WebBrowser1, // banner
    WebBrowser2, // menu
    WebBrowser3, // centre advertisement
    WebBrowser4, // announcement reader, never shown
    WebBrowser5, // player
    WebBrowser6, // theme-colour notifier, never shown
    altyaziweb,  // ticker feed
    tavsiyeweb,  // recommendation sender, never shown
};
constexpr int PaneCount = 8;
QString paneName(PaneId id);

// The borderless clipping frames that hide each visible pane's edge and scroll bars.
enum class FrameId
{
    picBox,
    picBox2,
    picbox4,
    picbox5,
    picbox6,
    picBox7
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
