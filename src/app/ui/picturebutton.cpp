#include "app/ui/picturebutton.h"

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::setPicture(const QImage& picture)
{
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
