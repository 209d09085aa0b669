/*
 * Paints one image at its own size and turns mouse and keyboard input into hovered, pressed,
 * released and clicked signals. Keys count only when KeyTable::pressesButton accepts them. A key
 * press records in m_keyButton the mouse button it stands for, and the key's release or a loss of
 * focus clears it, so each key press ends in exactly one released signal.
 */
#include "app/ui/picturebutton.h"

#include "app/keytable.h"

#include "app/ui/skinaccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

PictureButton::PictureButton(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click does not take the focus from the page being used.
    setFocusPolicy(Qt::TabFocus);
    SkinAccessible::install();
}

bool PictureButton::pressesButton(const QKeyEvent* event)
{
    return KeyTable::pressesButton(event->keyCombination());
}

void PictureButton::setPicture(const QImage& picture)
{
    // A null picture is ignored; a real one replaces the owned image and drops any borrowed one.
    if (picture.isNull())
        return;
    m_picture = picture;
    m_shown = nullptr;
    resize(picture.size());
    update();
}

void PictureButton::setShownPicture(const QImage* picture)
{
    m_shown = picture;
    // A null pointer falls back to the owned picture, and the size changes only for a non-null
    // image.
    if (picture && !picture->isNull())
        resize(picture->size());
    update();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    const QImage& image = shownPicture();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void PictureButton::enterEvent(QEnterEvent*)
{
    emit hovered();
}

void PictureButton::mouseMoveEvent(QMouseEvent*)
{
    emit hovered();
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button(), event->modifiers());
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    emit released(event->button());
    // Only a left release inside the widget counts as a click, so moving off before releasing
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    if (!pressesButton(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Auto-repeat, and a second key while one is held, are swallowed, so one press gives one
    // pressed signal.
    if (event->isAutoRepeat() || m_keyButton != Qt::NoButton)
        return;
    // Shift with Space or Enter stands for the right button; without Shift it stands for the left.
    m_keyButton = event->modifiers() & Qt::ShiftModifier ? Qt::RightButton : Qt::LeftButton;
    emit pressed(m_keyButton, event->modifiers());
}

void PictureButton::keyReleaseEvent(QKeyEvent* event)
{
    if (!pressesButton(event)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A release whose press went elsewhere (the media keys take Space in the
    // window) presses nothing.
    if (event->isAutoRepeat() || m_keyButton == Qt::NoButton)
        return;
    const Qt::MouseButton button = std::exchange(m_keyButton, Qt::NoButton);
    emit released(button);
    if (button == Qt::LeftButton)
        emit clicked();
}

void PictureButton::focusOutEvent(QFocusEvent* event)
{
    // Leaving with the key still down lets the button up without acting.
    if (m_keyButton != Qt::NoButton)
        emit released(std::exchange(m_keyButton, Qt::NoButton));
    QWidget::focusOutEvent(event);
}
