/*
 * Filters the whole application's events and takes drag and drop events on any widget of one
 * window when they carry local files or http(s) links. It emits dropped() on the drop itself.
 */
#include "lists/ui/dropcatcher.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

DropCatcher::DropCatcher(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
    qApp->installEventFilter(this);
}

DropCatcher::~DropCatcher()
{
    qApp->removeEventFilter(this);
}

QStringList DropCatcher::locations(const QList<QUrl>& urls)
{
    QStringList result;
    for (const QUrl& url : urls) {
        // Only file, http and https URLs are kept, and links are written fully encoded.
        if (url.isLocalFile())
            result.append(url.toLocalFile());
        else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            result.append(url.toString(QUrl::FullyEncoded));
    }
    return result;
}

bool DropCatcher::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // m_window is a QPointer, so once the window is gone it reads null and every event passes.
    if (!widget || !m_window || widget->window() != m_window)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList found =
        drop->mimeData() ? locations(drop->mimeData()->urls()) : QStringList();
    // A drag carrying nothing usable is left to the widget's own handling.
    if (found.isEmpty())
        return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Enter and move are accepted as well, since Qt delivers no drop to a drag that was refused on
    // entering.
    if (type == QEvent::Drop)
        emit dropped(found);
    return true;
}
