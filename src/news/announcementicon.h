#pragma once

// The main window's new-announcement icon `newsIcon`: a small picture that blinks
// while announcements wait unread.
class AnnouncementIcon
{
public:
    virtual ~AnnouncementIcon() = default;
    virtual bool isIconVisible() const = 0;
    virtual void setIconVisible(bool visible) = 0;
};
