#pragma once

#include <functional>

class BrowserPane;
class QObject;

// The full-screen window `FullScreenWindow` as the full-screen logic sees it.
class FullScreenView
{
public:
    virtual ~FullScreenView() = default;

    // The window's only pane.
    virtual BrowserPane* pane() = 0;
    // Shows the window (not modal) over the whole screen and gives it the focus.
    virtual void showAndFocus() = 0;
    // The QObject whose destruction ends the window's life (to notice a window
    // destroyed by its parent).
    virtual QObject* lifetimeObject() = 0;
    // Destroys the window once the current event is done.
    virtual void dispose() = 0;
};

// Creates a new full-screen window. The window calls `closed` once, whenever and
// however it is closed (Escape, the system's close command, its owner closing it).
using FullScreenViewFactory = std::function<FullScreenView*(std::function<void()> closed)>;
