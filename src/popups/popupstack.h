#pragma once

#include "base/clock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PopupTimer;
class Popup;
class PopupDesktop;
class TimerRegistry;

// The popups being shown and the engine that animates them: each slides in from an
// anchor on an edge of the work area (or of a parent window), stacks beyond the
// ones before it, is held, slides out and is closed. One refresh pass per tick of
// a timer that exists only while there is something to animate.
class PopupStack final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupStack)

public:
    enum Direction
    {
        Up = 0,
        Down = 1,
        Left = 2,
        Right = 3
    };

    // The anchor defaults put a full-size popup's lower right corner at the lower
    // right corner of the work area as it is now.
    PopupStack(PopupDesktop& desktop, const Clock& clock, TimerRegistry& timers,
               QObject* parent = nullptr);
    ~PopupStack() override;

    // Shows a popup; a popup that is already visible is closed gracefully instead.
    void show(const std::shared_ptr<Popup>& popup);
    int count() const { return int(m_popups.size()); }
    // By 1-based position or by key; throws std::out_of_range for anything else.
    std::shared_ptr<Popup> item(int index) const;
    std::shared_ptr<Popup> item(const QString& key) const;
    static QString keyFor(std::int64_t windowHandle);

    int direction() const { return m_direction; }
    void setDirection(int value) { m_direction = value; }
    int showDelay() const { return m_showDelay; }
    void setShowDelay(int value) { m_showDelay = value; }
    int scrollDelay() const { return m_scrollDelay; }
    // A running timer is restarted with the new interval.
    void setScrollDelay(int value);
    int movementIndex() const { return m_movementIndex; }
    void setMovementIndex(int value) { m_movementIndex = value; }
    int messageWidth() const { return m_messageWidth; }
    void setMessageWidth(int value) { m_messageWidth = value; }
    int messageHeight() const { return m_messageHeight; }
    void setMessageHeight(int value) { m_messageHeight = value; }
    int xPos() const { return m_xPos; }
    void setXPos(int value) { m_xPos = value; }
    int yPos() const { return m_yPos; }
    void setYPos(int value) { m_yPos = value; }
    std::int64_t parentHandle() const { return m_parentHandle; }
    void setParentHandle(std::int64_t value) { m_parentHandle = value; }
    bool allowFading() const { return m_allowFading; }
    void setAllowFading(bool value) { m_allowFading = value; }

    // --- for the items ---
    void removePopup(Popup& popup);
    void raiseClicked(Popup& popup);
    PopupDesktop& desktop() const { return m_desktop; }

    // One animation step; the timer runs it on every tick.
    void refreshPopups();
    // Closes every window at once, without animation.
    void unloadAll();

    bool timerRunning() const { return m_timer != nullptr; }
    int timerInterval() const { return m_timerInterval; }

signals:
    void popupClicked(Popup* Item);

private:
    void startRefresh();
    void stopRefresh();
    void onTimerTick() { refreshPopups(); }
    int capacity() const;
    void advance(Popup& popup, std::uint32_t now);

    struct Entry
    {
        QString key;
        std::shared_ptr<Popup> popup;
    };

    PopupDesktop& m_desktop;
    const Clock& m_clock;
    TimerRegistry& m_timers;

    int m_direction = Up;
    int m_showDelay = 3000;
    int m_scrollDelay = 30;
    int m_movementIndex = 5;
    int m_messageWidth = 2500;
    int m_messageHeight = 1900;
    int m_xPos = 0;
    int m_yPos = 0;
    std::int64_t m_parentHandle = 0;
    bool m_allowFading = false;

    std::vector<Entry> m_popups;
    std::shared_ptr<PopupTimer> m_timer;
    int m_timerInterval = 0;
};
