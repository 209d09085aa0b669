#pragma once

class QRegion;

// A top-level window whose outline can be cut to a region. Coordinates are
// relative to the window's top-left corner.
class ShapeableWindow
{
public:
    virtual ~ShapeableWindow() = default;
    // region: the window's new outline, to be copied by the window; nullptr makes
    // it rectangular again. Either way the window is redrawn.
    virtual void setShape(const QRegion* region) = 0;
};
