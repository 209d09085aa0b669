#pragma once

// The main window's new-announcement icon `newsIcon`: a small picture that blinks
// while announcements wait unread. While it blinks it keeps its place, so that
// the keyboard focus, once on it, stays there; only hideIcon() takes it away.
class AnnouncementIcon
{
public:
    virtual ~AnnouncementIcon() = default;
    // Whether the picture shows in this phase of the blinking.
    virtual bool isIconVisible() const = 0;
    // One phase of the blinking: the picture shows, or its place stays blank.
    virtual void setIconVisible(bool visible) = 0;
    // The blinking is over: the icon leaves the window.
    virtual void hideIcon() = 0;
};
