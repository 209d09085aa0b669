#pragma once

#include "app/clock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class APITimer;
class PopUpMessage;
class PopupDesktop;
class modTimers;

// The popups being shown and the engine that animates them: each slides in from an
// anchor on an edge of the work area (or of a parent window), stacks beyond the
// ones before it, is held, slides out and is closed. One refresh pass per tick of
// a timer that exists only while there is something to animate.
class PopUpMessages final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopUpMessages)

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
    PopUpMessages(PopupDesktop& desktop, const Clock& clock, modTimers& timers,
                  QObject* parent = nullptr);
    ~PopUpMessages() override;

    // Shows a popup; a popup that is already visible is closed gracefully instead.
    void Show(const std::shared_ptr<PopUpMessage>& popUp);
    int Count() const { return int(mcolPopups.size()); }
    // By 1-based position or by key; throws std::out_of_range for anything else.
    std::shared_ptr<PopUpMessage> Item(int index) const;
    std::shared_ptr<PopUpMessage> Item(const QString& key) const;
    static QString keyFor(std::int64_t windowHandle);

    int PopUpDirection() const { return m_direction; }
    void setPopUpDirection(int value) { m_direction = value; }
    int ShowDelay() const { return m_showDelay; }
    void setShowDelay(int value) { m_showDelay = value; }
    int ScrollDelay() const { return m_scrollDelay; }
    // A running timer is restarted with the new interval.
    void setScrollDelay(int value);
    int MovementIndex() const { return m_movementIndex; }
    void setMovementIndex(int value) { m_movementIndex = value; }
    int MessageWidth() const { return m_messageWidth; }
    void setMessageWidth(int value) { m_messageWidth = value; }
    int MessageHeight() const { return m_messageHeight; }
    void setMessageHeight(int value) { m_messageHeight = value; }
    int XPos() const { return m_xPos; }
    void setXPos(int value) { m_xPos = value; }
    int YPos() const { return m_yPos; }
    void setYPos(int value) { m_yPos = value; }
    std::int64_t ParentHandle() const { return m_parentHandle; }
    void setParentHandle(std::int64_t value) { m_parentHandle = value; }
    bool AllowFading() const { return m_allowFading; }
    void setAllowFading(bool value) { m_allowFading = value; }

    // --- for the items ---
    void RemovePopup(PopUpMessage& popUp);
    void RaiseClicked(PopUpMessage& popUp);
    PopupDesktop& desktop() const { return m_desktop; }

    // One animation step; the timer runs it on every tick.
    void RefreshPopups();
    // Closes every window at once, without animation.
    void UnloadAll();

    bool timerRunning() const { return mobjTimer != nullptr; }
    int timerInterval() const { return m_timerInterval; }

signals:
    void PopupMessageClicked(PopUpMessage* Item);

private:
    void StartRefresh();
    void StopRefresh();
    void mobjTimer_Refresh() { RefreshPopups(); }
    int capacity() const;
    void advance(PopUpMessage& popUp, std::uint32_t now);

    struct Entry
    {
        QString key;
        std::shared_ptr<PopUpMessage> popUp;
    };

    PopupDesktop& m_desktop;
    const Clock& m_clock;
    modTimers& m_timers;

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

    std::vector<Entry> mcolPopups;
    std::shared_ptr<APITimer> mobjTimer;
    int m_timerInterval = 0;
};
