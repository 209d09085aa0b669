#include "playback/ui/fullscreenwindow.h"

#include "panes/ui/webenginepane.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>

#include <utility>

FullScreenWindow::FullScreenWindow(QWebEngineProfile* profile, ExternalBrowser* browser,
                                   std::function<void()> closed, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("FullScreenWindow"));
    setWindowTitle(caption());
    if (owner)
        setWindowIcon(owner->windowIcon());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    m_pane = new WebEnginePane(profile, browser, this, QStringLiteral("fullScreenPane"));
    layoutPane();

    // Key releases are looked at before the page gets them, wherever the focus is
    // inside this window (the web view's own child widgets take the keys).
    qApp->installEventFilter(this);
}

FullScreenWindow::~FullScreenWindow()
{
    // A window destroyed with its owner reports nothing: whoever listened may be
    // gone already, and the controller notices the destruction on its own.
    qApp->removeEventFilter(this);
}

FullScreenViewFactory FullScreenWindow::factory(QWebEngineProfile* profile,
                                                ExternalBrowser* browser, QWidget* owner)
{
    return [profile, browser, owner](std::function<void()> closed) -> FullScreenView* {
        return new FullScreenWindow(profile, browser, std::move(closed), owner);
    };
}

BrowserPane* FullScreenWindow::pane()
{
    return m_pane;
}

void FullScreenWindow::showAndFocus()
{
    // Without a window manager the full-screen state alone leaves the window at
    // its default size; the screen's rectangle is asked for explicitly.
    const QScreen* target = parentWidget() ? parentWidget()->screen() : screen();
    if (target)
        setGeometry(target->geometry());
    showFullScreen();
    raise();
    activateWindow();
    if (m_pane && m_pane->view())
        m_pane->view()->setFocus();
}

void FullScreenWindow::layoutPane()
{
    if (m_pane)
        m_pane->setGeometry(QRect(0, 0, width() + ExtraPaneWidth, height()));
}

void FullScreenWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPane();
}

void FullScreenWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        notifyClosed();
}

void FullScreenWindow::notifyClosed()
{
    if (auto closed = std::exchange(m_closed, nullptr))
        closed();
}

bool FullScreenWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (widget && widget->window() == this && key->key() == Qt::Key_Escape &&
            !key->isAutoRepeat()) {
            // The press is seen before the program's keys act on it.
            if (event->type() == QEvent::KeyPress) {
                m_keepOpenOnRelease = m_escapeTaken && m_escapeTaken();
                return false;
            }
            if (std::exchange(m_keepOpenOnRelease, false))
                return true;
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
