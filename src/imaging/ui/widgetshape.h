#pragma once

#include "imaging/windowshape.h"

#include <QPointer>
#include <QWidget>

// Gives a top-level widget the outline of a region through its mask.
class WidgetShape final : public ShapeableWindow
{
public:
    explicit WidgetShape(QWidget* widget) : m_widget(widget) {}
    void setShape(const QRegion* region) override;
    QWidget* widget() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};
