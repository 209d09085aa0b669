#pragma once

#include <QObject>

class FocusRing;
class MainWindow;
class QColor;
class QWidget;

// The skinned window without a mouse: Tab and Shift+Tab walk its controls in
// reading order (caption buttons, theme arrows, options, full screen, the menu's
// page, the player's page, the ticker's link, the announcement icon, the colour
// panel while it is open), stepRegion jumps between its regions (the skin, the
// menu, the player; the key table's F6 and Shift+F6), the focused control wears a
// ring, and the labels that act on a click act on the keys that press a button. It also gives every
// control the name and role a screen reader announces, in the user's language.
class SkinKeyboard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinKeyboard)

public:
    enum class Region
    {
        Skin,
        Menu,
        Player
    };

    explicit SkinKeyboard(MainWindow& window, QObject* parent = nullptr);
    ~SkinKeyboard() override;

    // Turkish names for a Turkish user, English ones for everyone else.
    void nameControls(bool turkish);
    // The Tab chain; again after every load, which makes the panes' frames anew.
    void orderTabs();
    // Moves the focus to the next (or previous) region, wrapping around.
    void stepRegion(bool backwards);
    void focusRegion(Region region);
    // The region that holds the focus now, if the window holds it.
    Region currentRegion() const;

    void setRingColour(const QColor& colour);
    FocusRing* focusRing() const { return m_ring; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* regionEntry(Region region) const;
    QWidget* playerView() const;

    MainWindow& m_window;
    FocusRing* m_ring = nullptr;
    bool m_orderPending = false;
};
