#include "app/ui/focusring.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWebEngineView>

namespace {
constexpr int kRingWidth = 3;
constexpr int kGap = 1;

// The widget the ring goes around: a page's focus belongs to its whole pane,
// which the window shows through the pane's frame (its child of the window).
QWidget* ringTarget(QWidget* focus, const QWidget* window)
{
    bool inPage = false;
    QWidget* top = focus;
    for (QWidget* w = focus; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<QWebEngineView*>(w))
            inPage = true;
        top = w;
    }
    return inPage ? top : focus;
}
} // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    qApp->installEventFilter(this);
}

FocusRing::~FocusRing()
{
    qApp->removeEventFilter(this);
}

void FocusRing::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (!m_keyboard && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_F6)) {
            m_keyboard = true;
            follow(QApplication::focusWidget());
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (m_keyboard) {
            m_keyboard = false;
            hide();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Show:
        if (watched == m_target)
            place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::follow(QWidget* focus)
{
    QWidget* window = parentWidget();
    m_target = focus && focus->window() == window ? ringTarget(focus, window) : nullptr;
    place();
}

void FocusRing::place()
{
    QWidget* window = parentWidget();
    if (!m_keyboard || !m_target || !m_target->isVisible()) {
        hide();
        return;
    }
    const QRect around(m_target->mapTo(window, QPoint(0, 0)), m_target->size());
    // Small controls get the ring outside them; a pane, which fills its part of
    // the skin, inside its edge.
    const bool large = around.width() > 120 && around.height() > 60;
    const int out = large ? -kRingWidth : kRingWidth + kGap;
    const QRect ring = around.adjusted(-out, -out, out, out).intersected(window->rect());
    setGeometry(ring);
    const QRect inner = rect().adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth);
    setMask(QRegion(rect()).subtracted(QRegion(inner)));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Two colours, so the ring shows on the light and the dark parts of any skin.
    p.fillRect(rect(), Qt::black);
    p.fillRect(rect().adjusted(1, 1, -1, -1), m_colour);
}
