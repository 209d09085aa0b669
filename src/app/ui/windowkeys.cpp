/*
 * Watches key presses across the whole application and, for registered windows, turns them into
 * player actions through KeyTable before the focused widget sees them. addWindow holds windows
 * through QPointer. watchPane records, for each page view, whether the page keeps keys of its own
 * and, from its media reports, whether one of its text fields is being edited. eventFilter builds
 * a KeyTable::Situation from the window's kind, focusAt's reading of the focus and the
 * typing-number callback, then hands any action to the Perform callback. m_offered keeps one press
 * from being acted on twice as it travels up to the parents.
 */
#include "app/ui/windowkeys.h"

#include "panes/ui/webenginepane.h"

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

WindowKeys::WindowKeys(Perform perform, std::function<bool()> typingNumber, QObject* parent)
    : QObject(parent), m_perform(std::move(perform)), m_typingNumber(std::move(typingNumber))
{
    // An application filter sees each press before the widget it is sent to; the destructor
    // removes it.
    qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys()
{
    qApp->removeEventFilter(this);
}

void WindowKeys::addWindow(QWidget* window, KeyTable::Window kind)
{
    if (!window)
        return;
    // Entries whose window was destroyed are dropped here. Adding the same window twice keeps two
    // entries, and handled() finds the first.
    std::erase_if(m_windows, [](const Handled& h) { return h.window.isNull(); });
    m_windows.push_back({window, kind});
}

void WindowKeys::watchPane(WebEnginePane* pane, bool ownKeys)
{
    if (!pane || !pane->view())
        return;
    const QWebEngineView* view = pane->view();
    // A new entry starts with typing false.
    m_pages[view].ownKeys = ownKeys;
    connect(pane, &BrowserPane::mediaReport, this, [this, view](const MediaReport& report) {
        if (report.kind == MediaReport::Kind::Editing)
            m_pages[view].typing = report.editing;
    });
    // The entry goes with its view, so the hash keeps nothing for views that are gone.
    connect(view, &QObject::destroyed, this, [this, view] { m_pages.remove(view); });
}

const WindowKeys::Handled* WindowKeys::handled(const QWidget* window) const
{
    const auto it = std::find_if(m_windows.cbegin(), m_windows.cend(),
                                 [window](const Handled& h) { return h.window == window; });
    return it == m_windows.cend() ? nullptr : &*it;
}

KeyTable::Focus WindowKeys::focusAt(const QWidget* focus) const
{
    using F = KeyTable::Focus;
    // Walks up from the focus to its window. Text inputs and editable combo boxes are text fields.
    // A page view is a text field while typing; otherwise it counts as PageWithKeys when it keeps
    // its own keys and as Page when not. A view never watched falls to Page.
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return F::TextField;
        if (auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable())
            return F::TextField;
        if (auto* view = qobject_cast<const QWebEngineView*>(w)) {
            // Pages report their own controls through the media-control script.
            const Page page = m_pages.value(view);
            return page.typing ? F::TextField : page.ownKeys ? F::PageWithKeys : F::Page;
        }
        if (w->isWindow())
            break;
    }
    if (!focus)
        return F::Nothing;
    // Past the walk, only the focus widget's own accessible role counts. A label that
    // SkinAccessible makes a Link reads as a button.
    QAccessibleInterface* control =
        QAccessible::queryAccessibleInterface(const_cast<QWidget*>(focus));
    if (!control)
        return F::Nothing;
    switch (control->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
        return F::Button;
    case QAccessible::Slider:
    case QAccessible::ScrollBar:
    case QAccessible::List:
    case QAccessible::ComboBox:
        return F::Slider;
    default:
        return F::Nothing;
    }
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A release clears the mark, so the next press of the same key counts as new.
    if (event->type() == QEvent::KeyRelease)
        m_offered = {};
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    const Handled* h = handled(window);
    if (!h || !window->isActiveWindow())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    KeyTable::Situation situation;
    situation.window = h->kind;
    // The focus widget is used when it is in this window; otherwise the widget the key was sent
    // to.
    situation.focus = focusAt(focus && focus->window() == window ? focus : widget);
    situation.typingNumber = m_typingNumber && m_typingNumber();
    const auto action = KeyTable::playerAction(key->keyCombination(), situation);
    if (!action)
        return false;
    // A key that was left goes on to the parents, and comes by here again.
    const Offered offered{event, key->key(), key->timestamp()};
    // The same event, key and timestamp means the press is passing up to a parent; it goes on
    // without being acted on again.
    if (offered == m_offered)
        return false;
    m_offered = offered;
    // Holding Space or M down would toggle again and again.
    if (key->isAutoRepeat() && !KeyTable::repeats(*action))
        return true;
    // Perform's answer decides whether the key stops here.
    return m_perform(*action, key->keyCombination());
}
