#pragma once

#include <QImage>
#include <QWidget>

class QKeyEvent;

// A control that shows one picture at its natural size and reports the pointer:
// the skin's caption buttons and theme arrows. Reached with Tab, it takes Space or
// Enter as a left click, and Shift with either as the Shift + right click of the
// theme arrows, so that everything the mouse does here the keyboard does too.
class PictureButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureButton)

public:
    explicit PictureButton(QWidget* parent = nullptr);

    // The keys that press a control reached with Tab: Space, Return and Enter.
    static bool pressesButton(const QKeyEvent* event);

    // Takes the picture's size; a null image keeps the current picture.
    void setPicture(const QImage& picture);
    // Shows a picture owned elsewhere (kept alive by the caller) without a copy.
    void setShownPicture(const QImage* picture);
    const QImage& picture() const { return m_picture; }
    // What the button shows now: the picture owned elsewhere when one is set.
    const QImage& shownPicture() const { return m_shown ? *m_shown : m_picture; }

signals:
    void hovered();
    // Any mouse button: every picture button shows its pressed look for each.
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void released(Qt::MouseButton button);
    // The left button released over the button: the one click that acts, so a
    // right click on the close picture does not close the program.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The button a held key stands for; NoButton when no key holds it down.
    Qt::MouseButton m_keyButton = Qt::NoButton;
    QImage m_picture;
    const QImage* m_shown = nullptr;
};
