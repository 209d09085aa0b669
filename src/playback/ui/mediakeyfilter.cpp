/*
 * Filters every key press in the application and turns the media keys into MediaController actions
 * when they land in a registered window that is active. eventFilter checks in a fixed order:
 * registered active window, key mapping, text field with the focus, then either the other-keys
 * handler or the focused control's own claim, and only then performs the action. Whether a page
 * holds a focused text field comes from the media reports that watchPane collects. Repeated offers
 * of one press to the handler are filtered through m_offered, which any key release resets.
 */
#include "playback/ui/mediakeyfilter.h"

#include "panes/ui/webenginepane.h"
#include "playback/mediacontroller.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEngineView>

#include <algorithm>

MediaKeyFilter::MediaKeyFilter(MediaController* media, QObject* parent)
    : QObject(parent), m_media(media)
{
    qApp->installEventFilter(this);
}

MediaKeyFilter::~MediaKeyFilter()
{
    qApp->removeEventFilter(this);
}

void MediaKeyFilter::addWindow(QWidget* window)
{
    if (!window)
        return;
    // Destroyed windows are pruned on each add, so the list only grows by live entries.
    std::erase_if(m_windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    m_windows.emplace_back(window);
}

void MediaKeyFilter::watchPane(WebEnginePane* pane)
{
    if (!pane || !pane->view())
        return;
    const QWebEngineView* view = pane->view();
    // Only Editing reports change the entry; the view pointer serves as a key and is removed when
    // the view is destroyed.
    connect(pane, &BrowserPane::mediaReport, this, [this, view](const MediaReport& report) {
        if (report.kind == MediaReport::Kind::Editing)
            m_pageTyping.insert(view, report.editing);
    });
    connect(view, &QObject::destroyed, this, [this, view] { m_pageTyping.remove(view); });
}

bool MediaKeyFilter::handles(const QWidget* window) const
{
    return std::any_of(m_windows.cbegin(), m_windows.cend(),
                       [window](const QPointer<QWidget>& w) { return w == window; });
}

bool MediaKeyFilter::isTyping(const QWidget* focus) const
{
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
        if (auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable())
            return true;
        // A web view ends the walk: its answer is the page's last reported editing state, false
        // until a report arrives.
        if (auto* view = qobject_cast<const QWebEngineView*>(w))
            return m_pageTyping.value(view, false);
        // The walk stops at the window, so the widgets of an owning window never count.
        if (w->isWindow())
            break;
    }
    return false;
}

bool MediaKeyFilter::keepsOwnKey(const QWidget* focus, MediaController::Action action)
{
    // Pages report their own controls through the media-control script.
    if (!focus)
        return false;
    for (const QWidget* w = focus; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QWebEngineView*>(w))
            return false;
    // The accessibility role classifies the control, so any widget that reports a Button or Slider
    // role counts, not only the standard classes.
    QAccessibleInterface* control =
        QAccessible::queryAccessibleInterface(const_cast<QWidget*>(focus));
    if (!control)
        return false;
    switch (control->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
        return action == MediaController::Action::PlayPause; // Space presses it
    case QAccessible::Slider:
    case QAccessible::ScrollBar:
    case QAccessible::List:
    case QAccessible::ComboBox:
        return action == MediaController::Action::VolumeUp ||
               action == MediaController::Action::VolumeDown; // the arrows move it
    default:
        return false;
    }
}

bool MediaKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Any release, in any window, ends the current press, so the next press of the same key is
    // offered to the handler again.
    if (event->type() == QEvent::KeyRelease)
        m_offered = {};
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    if (!handles(window) || !window->isActiveWindow())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto action = MediaController::actionForKey(key->key(), key->modifiers());
    if (!action && !m_otherKeys)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // When the focus is in another window, the widget that received the key is checked instead.
    if (isTyping(focus && focus->window() == window ? focus : widget))
        return false;
    if (!action) {
        // A key the handler left goes on to the parents, and comes by here again.
        const Offered offered{event, key->key(), key->timestamp()};
        // Qt passes an unaccepted key to each parent in turn, and every pass crosses this filter
        // with the same event object; matching event, key and timestamp make the handler run once
        // per press.
        if (offered == m_offered)
            return false;
        m_offered = offered;
        return m_otherKeys(key->key(), key->modifiers());
    }
    if (focus && focus->window() == window && keepsOwnKey(focus, *action))
        return false;
    // Holding Space or M down would toggle again and again.
    const bool toggles = *action == MediaController::Action::PlayPause ||
                         *action == MediaController::Action::ToggleMute;
    // An auto-repeated toggle is still consumed, so the focused widget never sees it; held Up or
    // Down keep changing the volume.
    if (!(toggles && key->isAutoRepeat()))
        m_media->perform(*action);
    return true;
}
