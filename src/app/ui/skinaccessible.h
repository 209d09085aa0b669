#pragma once

#include <QAccessibleWidget>

class QWidget;

// What a screen reader learns of the skin's own controls: the picture buttons are
// buttons, and the labels that act as links or buttons (the ticker, the
// announcement icon, the colour panel's close box) say so and can be pressed
// through the reader. The press is the keyboard's Enter, so it does exactly what
// the key does.
class SkinAccessible final : public QAccessibleWidget
{
public:
    SkinAccessible(QWidget* widget, QAccessible::Role role);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // Registers the factory with Qt's accessibility, once.
    static void install();
    // Makes `widget` (a label or panel) report `role` with a press action.
    static void setRole(QWidget* widget, QAccessible::Role role);
};
