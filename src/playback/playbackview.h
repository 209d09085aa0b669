#pragma once

#include <QString>

// What the menu-title protocol shows in the main window besides the panes.
class PlaybackView
{
public:
    virtual ~PlaybackView() = default;

    // The player pane's frame `playerFrame`.
    virtual void setPlayerFrameVisible(bool visible) = 0;
    // The announcement reader's frame `newsFrame` (never shown, but hidden again at
    // every selection).
    virtual void setAnnouncementFrameVisible(bool visible) = 0;
    // The caption of the now-playing label (plain text, the label
    // sizes itself to it).
    virtual void setNowPlayingCaption(const QString& caption) = 0;
    // The full-screen button `fullScreenButton`: shown means also brought to the front.
    virtual void setFullScreenButtonShown(bool shown) = 0;
};
