#include "app/ui/skinaccessible.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

constexpr const char* kRoleProperty = "zavrekAccessibleRole";

// Qt asks the factory about every object that gains the focus, the web engine's
// own items included, whose type information its library keeps to itself: the
// sanitizer's check of the object's dynamic type cannot see it and would stop
// the program on a sound call.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
QAccessibleInterface*
skinFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = object->property(kRoleProperty);
    if (role.isValid())
        return new SkinAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (className == QLatin1String("PictureButton"))
        return new SkinAccessible(widget, QAccessible::Button);
    return nullptr;
}

} // namespace

SkinAccessible::SkinAccessible(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{
}

QStringList SkinAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void SkinAccessible::doAction(const QString& actionName)
{
    if (actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Enter, not Space: Space is the window's play/pause key when a reader
    // presses a control that does not hold the focus.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(widget(), &down);
    QCoreApplication::sendEvent(widget(), &up);
}

QStringList SkinAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction())
        return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void SkinAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(skinFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void SkinAccessible::setRole(QWidget* widget, QAccessible::Role role)
{
    install();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}
