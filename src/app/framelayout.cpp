/*
 * Holds the fixed geometry of the main window's clipping frames, worked out from the scroll-bar
 * extents, and the fixed places of the two panes that have no frame. Each frame row pairs a pane
 * and its size with the frame's rectangle, stacking and whether it shows when loading ends.
 */
#include "app/framelayout.h"

std::array<FrameSpec, FrameCount> frameTable(int sbW, int sbH)
{
    using S = FrameSpec::Stacking;
    auto row = [](FrameId id, const char* name, PaneId pane, int x, int y, int w, int h, int fw,
                  int fh, S stacking, bool shown) {
        return FrameSpec{
            id, QString::fromLatin1(name), pane, QSize(w, h), QRect(x, y, fw, fh), stacking, shown};
    };
    // Example with sbW = sbH = 17: the banner frame is 762 − 18 = 744 by 137 − 18 = 119; the menu
    // frame adds 18 back, 295 + 1 = 296 by 353 + 1 = 354; the ticker keeps its height of 20.
    return {{
        row(FrameId::Banner, "bannerFrame", PaneId::Banner, 38, 68, 762, 137, 762 - (sbW + 1),
            137 - sbH - 1, S::SendToBack, true),
        row(FrameId::Menu, "menuFrame", PaneId::Menu, 488, 215, 295, 353, 295 - (sbW - 18),
            353 - sbH + 18, S::Unchanged, true),
        row(FrameId::Centre, "centreFrame", PaneId::Centre, 38, 215, 468, 370, 468 - (sbW + 4),
            370 - sbH - 1, S::BringToFront, true),
        row(FrameId::News, "newsFrame", PaneId::News, 38, 520, 468, 64, 468 - (sbW + 4),
            64 - sbH - 1, S::BringToFront, false),
        row(FrameId::Player, "playerFrame", PaneId::Player, 38, 215, 468, 370, 468 - (sbW + 4),
            370 - (sbH + 2), S::BringToFront, false),
        row(FrameId::Ticker, "tickerFrame", PaneId::Ticker, 38, 570, 766, 20, 766 - (sbW + 3), 20,
            S::BringToFront, true),
    }};
}

QRect unframedPaneRect(PaneId id)
{
    switch (id) {
    case PaneId::Colour:
        return QRect(216, 16, 213, 21);
    case PaneId::Recommend:
        return QRect(24, 16, 89, 25);
    default:
        // Every framed pane, and any other, gets an empty rectangle.
        return {};
    }
}
