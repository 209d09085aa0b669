#pragma once

#include "news/announcementicon.h"
#include "news/announcementpopups.h"

#include <QStringList>

class FakeAnnouncementIcon final : public AnnouncementIcon
{
public:
    bool isIconVisible() const override { return visible; }
    void setIconVisible(bool v) override
    {
        visible = v;
        shown = shown || v;
        ++changes;
    }
    void hideIcon() override
    {
        visible = false;
        shown = false;
        ++changes;
    }
    bool visible = false;
    // In the window at all: a blank blink phase keeps it there, hideIcon() does not.
    bool shown = false;
    int changes = 0;
};

// Records the popup host's calls in order: "delay 10000", "popup <text>".
class FakeAnnouncementPopups final : public AnnouncementPopups
{
public:
    void setShowDelay(int ms) override { calls << QStringLiteral("delay %1").arg(ms); }
    void addPopup(const QString& msg) override { calls << QStringLiteral("popup ") + msg; }
    QStringList calls;
};
