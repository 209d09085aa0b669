/*
 * Fakes for popup windows, their desktop and system timers. FakePopupDesktop creates and owns
 * FakePopupView objects, and each view keeps a reference back to it for the twips-per-pixel
 * factors its screen rectangle uses. A view stores what it is told in public fields, namely
 * geometry in twips, texts, colours and progress values, and counts show, move, repaint and align
 * calls. clickMessage, clickHolder and drag play user actions into the view's listener.
 * FakeSystemTimers hands out timer ids and ticks only when a test fires them.
 */
#pragma once

#include "popups/popupdesktop.h"
#include "popups/popupview.h"
#include "popups/systemtimers.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

// Declared ahead because each view holds a reference to the desktop, which is defined below it.
class FakePopupDesktop;

// A popup window that only records what it is told, in twips. Its screen
// rectangle is the twips geometry divided by the desktop's factors.
class FakePopupView final : public PopupView
{
public:
    FakePopupView(const FakePopupDesktop& desktop, std::int64_t handle);

    void setListener(PopupViewListener* l) override { listener = l; }
    void setParentWindow(std::int64_t h) override { parentHandle = h; }
    void setDirection(int d) override { direction = d; }
    void setOuterWidth(int twips) override { width = twips; }
    // The height is raised to minimumHeight, so asking for 600 with a minimum of 900 stores 900;
    // moveTo sets the height without this limit.
    void setOuterHeight(int twips) override { height = std::max(twips, minimumHeight); }
    int outerHeight() const override { return height; }
    // The frame is taken off both sides, for example width 4500 with frame 60 gives 4380.
    double clientWidth() const override { return width - 2 * frame; }
    double clientHeight() const override { return height - 2 * frame; }
    void setLeft(int twips) override { left = twips; }
    void setTop(int twips) override { top = twips; }
    void setCaption(const QString& text, std::uint32_t colour) override
    {
        caption = text;
        captionColour = colour;
    }
    void setMessage(const QString& text, std::uint32_t colour, bool isLink) override
    {
        message = text;
        messageColour = colour;
        link = isLink;
    }
    void setBackColor(std::uint32_t colour) override { backColour = colour; }
    void setLogo(const QImage& picture) override { logo = picture; }
    void setBackground(const QImage& picture) override { background = picture; }
    void setProgressBarVisible(bool v) override { barVisible = v; }
    void setProgressBarTag(const QString& tag) override { barTag = tag; }
    // Every value is appended, so a test sees the whole progress sequence and not just the last
    // value.
    void setProgressBarValue(int v) override { barValues.push_back(v); }
    void resizeControls(int h, int w) override
    {
        laidOutHeight = h;
        laidOutWidth = w;
    }
    void alignHolder() override { ++alignCount; }
    bool isShown() const override { return shown; }
    // Only this call sets shown; showTopMost counts its calls but leaves shown as it is.
    void showNoActivate() override
    {
        shown = true;
        ++showCount;
    }
    void showTopMost() override { ++topMostCount; }
    void repaintNow() override { ++repaintCount; }
    void moveTo(int l, int t, int w, int h) override
    {
        left = l;
        top = t;
        width = w;
        height = h;
        ++moveCount;
    }
    // Clears shown but not closed, so a hidden window can be shown again.
    void hideWindow() override { shown = false; }
    void closeWindow() override;
    bool dragged() const override { return isDragged; }
    std::int64_t handle() const override { return windowHandle; }
    QRect screenRect() const override;
    bool setTranslucency(int opacity) override
    {
        opacities.push_back(opacity);
        // Every requested opacity is recorded, even when translucencySupported makes the call
        // report failure.
        return translucencySupported;
    }
    void dispose() override { disposed = true; }

    // What a user does to the window.
    void clickMessage() { listener->windowClick(); }
    void clickHolder() { listener->windowCloseGracefully(); }
    void drag() { isDragged = true; }

    QRect twipsRect() const { return {left, top, width, height}; }

    // The desktop owns every view it creates, so it outlives this reference.
    const FakePopupDesktop& desktop;
    PopupViewListener* listener = nullptr;
    std::int64_t windowHandle = 0;
    std::int64_t parentHandle = 0;
    int direction = -1;
    int left = 0, top = 0, width = 0, height = 0;
    // With both left at 0 the height limit and the client-size subtraction change nothing until a
    // test sets them.
    int minimumHeight = 0;
    int frame = 0;
    QString caption, message;
    std::uint32_t captionColour = 0, messageColour = 0, backColour = 0;
    bool link = false;
    QImage logo, background;
    bool barVisible = false;
    QString barTag;
    std::vector<int> barValues;
    // A value of -1 means resizeControls has not been called.
    int laidOutHeight = -1, laidOutWidth = -1;
    int alignCount = 0, showCount = 0, topMostCount = 0, repaintCount = 0, moveCount = 0;
    bool shown = false;
    bool closed = false;
    bool disposed = false;
    bool isDragged = false;
    bool translucencySupported = true;
    std::vector<int> opacities;
};

// Screen, pointer and sound of a test: a 1280 x 1024 screen at 96 dpi with a task
// bar of 30 pixels at the bottom, and the pointer far away from any popup.
class FakePopupDesktop final : public PopupDesktop
{
public:
    double twipsPerPixelX() const override { return tppX; }
    double twipsPerPixelY() const override { return tppY; }
    QRect workArea() const override { return area; }
    QPoint cursorPos() const override { return cursor; }
    std::optional<QRect> windowRect(std::int64_t handle) const override;
    void playWav(const QString& path) override { played << path; }
    PopupView* createPopupView() override;

    // Returns null before the first popup is created.
    FakePopupView* lastWindow() const { return windows.empty() ? nullptr : windows.back().get(); }

    // At 1440 twips per inch, 15 twips per pixel is the 96 dpi of the comment above.
    double tppX = 15;
    double tppY = 15;
    // The work area ends at 994 because the 30-pixel task bar is taken off the screen's 1024 rows.
    QRect area{0, 0, 1280, 994};
    QPoint cursor{-1000, -1000};
    QMap<std::int64_t, QRect> foreignWindows;
    QStringList played;
    std::vector<std::unique_ptr<FakePopupView>> windows;
    std::int64_t nextHandle = 0x400001;
};

// Timers that tick only when the test fires them.
class FakeSystemTimers final : public SystemTimers
{
public:
    int startTimer(int intervalMs) override
    {
        // Ids count up from 7 and are never reused, so a killed id never matches a later timer.
        const int id = nextId++;
        running.insert(id, intervalMs);
        ++started;
        return id;
    }
    void killTimer(int id) override { running.remove(id); }
    void fire(int id) { tick(id); }
    // One tick of every running timer.
    void fireAll()
    {
        // The ids are copied first because a tick may start or kill timers. A timer killed by an
        // earlier tick in the same round is skipped, and one started during the round waits for
        // the next round.
        const auto ids = running.keys();
        for (int id : ids) {
            if (running.contains(id))
                tick(id);
        }
    }

    QMap<int, int> running; // id -> interval
    int nextId = 7;
    int started = 0;
};
