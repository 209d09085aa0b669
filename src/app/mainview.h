#pragma once

#include "app/framelayout.h"

#include <QImage>
#include <QString>

class BrowserPane;
class ShapeableWindow;

// The skin pictures the load puts into the main window's controls.
enum class SkinPicture
{
    Background,
    Minimize,
    Close,
    Info,
    ColorLeft,
    ColorRight
};

// What the main window's load step needs from the window itself. The widget
// implements it; tests use a fake that records the calls.
class MainView
{
public:
    virtual ~MainView() = default;

    // Puts a picture into a control; a null image leaves the control as it was and
    // returns false.
    virtual bool setSkinPicture(SkinPicture which, const QImage& picture) = 0;
    // The background picture currently held (null when none was ever loaded).
    virtual QImage backgroundPicture() const = 0;
    // The window the shape is applied to.
    virtual ShapeableWindow* shapeTarget() = 0;

    virtual BrowserPane* pane(PaneId id) = 0;

    virtual bool framesExist() const = 0;
    // Creates a borderless clipping frame under the spec's name, applies its
    // stacking, places it, moves the pane into it at (-2, -2) keeping the pane's
    // size, and shows or hides it. Returns false when it could not be done.
    virtual bool createFrame(const FrameSpec& spec) = 0;
    virtual bool setFrameVisible(FrameId id, bool visible) = 0;
    virtual bool setFrameHeight(FrameId id, int height) = 0;

    // Extents of the platform's scroll bars, in pixels.
    virtual int scrollBarWidth() const = 0;
    virtual int scrollBarHeight() const = 0;

    // The always-on-top band.
    virtual void setAlwaysOnTop(bool on) = 0;
};
