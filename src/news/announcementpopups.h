#pragma once

#include <QString>

// Where new announcements go as popups: the hidden popup host. The first call on
// it is what brings the host into being, so an implementation may create it then.
class AnnouncementPopups
{
public:
    virtual ~AnnouncementPopups() = default;
    // How long each popup stays fully shown, in ms.
    virtual void setShowDelay(int ms) = 0;
    virtual void addPopup(const QString& msg) = 0;
};
