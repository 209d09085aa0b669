/*
 * Watches every double click in the application and, when it lands on the root widget or any
 * widget inside it, swallows the click and runs the callback afterwards from the event loop.
 */
#include "playback/ui/doubleclickfilter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

DoubleClickFilter::DoubleClickFilter(QWidget* root, std::function<void()> clicked, QObject* parent)
    : QObject(parent), m_root(root), m_clicked(std::move(clicked))
{
    qApp->installEventFilter(this);
}

DoubleClickFilter::~DoubleClickFilter()
{
    qApp->removeEventFilter(this);
}

bool DoubleClickFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick || !m_root || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // isAncestorOf only counts widgets in the same window as the root, so a double click in a
    // separate child window is ignored.
    if (widget != m_root && !m_root->isAncestorOf(widget))
        return false;
    // Called once the event is done: the callback may close the window it came from.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_clicked)
                m_clicked();
        },
        Qt::QueuedConnection);
    // Returning true stops the widget under the pointer from also handling the double click.
    return true;
}
