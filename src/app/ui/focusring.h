#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// The keyboard focus drawn on the skin: a ring around the focused control, or
// around the pane whose page holds the focus. It shows while the user works with
// the keyboard and goes with the first mouse press, as browsers show focus, so a
// mouse user sees the skin as it was drawn.
class FocusRing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusRing)

public:
    // A child of `window`, drawn above every other child.
    explicit FocusRing(QWidget* window);
    ~FocusRing() override;

    void setColour(const QColor& colour);
    QColor colour() const { return m_colour; }
    // The control (or pane) the ring is drawn around now; null when hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focus);
    void place();

    QColor m_colour = Qt::white;
    QPointer<QWidget> m_target;
    bool m_keyboard = false;
};
