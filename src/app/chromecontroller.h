#pragma once

#include "app/skinsurfaces.h"
#include "base/programfolder.h"
#include "base/programstate.h"

#include <functional>

class BrowserPane;

// What the skin's own chrome needs from the main window.
class ChromeView
{
public:
    virtual ~ChromeView() = default;
    virtual void minimizeWindow() = 0;
    // Destroys the main window; its unload then closes every other window.
    virtual void unloadWindow() = 0;
};

// The caption buttons drawn from skin pictures (about, minimise, close) with their
// hover and pressed pictures, the about display, and the orderly close.
class ChromeController
{
public:
    enum class Button
    {
        About,
        Minimize,
        Close
    };

    struct Hooks
    {
        // Recolours the window and the caption buttons after a picture change.
        std::function<void()> recolour;
        // Starts the panel timer with the given interval, counting from 0.
        std::function<void(int)> startPanelTimer;
        std::function<void()> stopPanelTimer;
        // Empties the current selection, which runs its change handling.
        std::function<void()> emptySelection;
        std::function<void()> stopAnnouncementPoll;
    };

    ChromeController(ChromeView& view, SkinSurfaces& surfaces, BrowserPane& banner,
                     ProgramState& state, const ProgramFolder& folder, Hooks hooks);

    void pointerMoved(Button button);
    void pressed(Button button);
    void released(Button button);
    void clicked(Button button);

    void closeProgram();

    // The picture file a button shows now, for tests and the window.
    QString shownFile(Button button) const;

private:
    enum class Look
    {
        Normal,
        Over,
        Down
    };
    void show(Button button, Look look);

    ChromeView& m_view;
    SkinSurfaces& m_surfaces;
    BrowserPane& m_banner;
    ProgramState& m_state;
    const ProgramFolder& m_folder;
    Hooks m_hooks;
    QString m_shown[3];
};
