/*
 * Implements a popup's window: a frameless, non-activating top-level widget that stores its
 * geometry in twips and converts each axis to pixels with its own ratio. A PopupHolder child
 * paints the background, border, logo, caption and close box from the layout built in
 * resizeControls, and it hosts the message label and the progress bar. A press on the close box
 * closes the window, a click on the message raises a click, a click elsewhere on the holder asks
 * for a graceful close, and dragging past the start distance moves the window. Every geometry
 * setter funnels through applyGeometry.
 */
#include "popups/ui/popupwindow.h"

#include "popups/popupart.h"
#include "popups/popupcolour.h"
#include "popups/popupmath.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

QFont captionFont()
{
    // resizeControls measures the caption with this same font, so the caption rectangle fits the
    // painted text.
    QFont f = QApplication::font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    return f;
}

QFont messageFont(bool underline)
{
    QFont f = QApplication::font();
    f.setPointSizeF(8.25);
    f.setUnderline(underline);
    return f;
}

// A progress bar that swallows the mouse: a click on it must not reach the holder
// behind it.
class InertProgressBar final : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;

protected:
    // Accepting the events keeps them from reaching the holder, which would otherwise treat a
    // press on the bar as a surface click and close gracefully.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

} // namespace

// Holds the whole content: background picture, caption line with logo and close
// button, the border of the message area. The message and the bar are children.
class PopupHolder final : public QWidget
{
public:
    explicit PopupHolder(PopupWindow* window)
        : QWidget(window), m_window(window), m_up(PopupArt::closeUp()),
          m_down(PopupArt::closeDown())
    {
        // The pressed state is read from which picture is showing, so m_closePicture has to be one
        // of m_up or m_down.
        m_closePicture = m_up; // the window's load step
    }

    QString caption;
    QColor captionColour;
    QImage logo;
    QImage background;

    bool closePressed() const { return m_closePicture == m_down; }
    void setClosePictures(const QImage& up, const QImage& down)
    {
        // Keeps the pressed look when the pictures change in the middle of a press.
        const bool pressed = closePressed();
        m_up = up;
        m_down = down;
        m_closePicture = pressed ? m_down : m_up;
        update();
    }
    // In device-independent pixels; resizeControls converts this size to twips.
    QSize closeSize() const { return m_up.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const PopupLayout& l = m_window->layout();
        p.fillRect(rect(), palette().color(QPalette::Base));
        if (!background.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(m_window->pxRect(l.background), background);
        }
        const QRect border = m_window->pxRect(l.border);
        // A layout border of zero width or height is not drawn.
        if (border.isValid()) {
            p.setPen(QPen(palette().color(QPalette::Text), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(border.adjusted(0, 0, -1, -1));
        }
        if (!logo.isNull())
            p.drawImage(m_window->pxRect(l.logo).topLeft(), logo);
        p.drawImage(m_window->pxRect(l.close).topLeft(), m_closePicture);
        if (!caption.isEmpty()) {
            p.setFont(captionFont());
            p.setPen(captionColour);
            p.drawText(m_window->pxRect(l.caption), Qt::AlignLeft | Qt::AlignVCenter, caption);
        }
        // The window's thin frame, around the part that is on screen now, so that
        // stacked popups stay apart and a sliding one has a clean moving edge.
        const QRect visible =
            rect().intersected(QRect(mapFromParent(QPoint(0, 0)), m_window->size()));
        // At one pixel or less the adjusted rectangle would be empty, so no frame is drawn.
        if (visible.width() > 1 && visible.height() > 1) {
            p.setPen(QPen(QColor(74, 88, 150), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(visible.adjusted(0, 0, -1, -1));
        }
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        // Any other button clears the target, so its later release does nothing.
        if (e->button() != Qt::LeftButton) {
            m_target = None;
            return;
        }
        const QPoint pos = e->position().toPoint();
        const PopupLayout& l = m_window->layout();
        m_pressPos = pos;
        // The close box is tested first, so it wins where it overlaps the caption or the logo.
        if (m_window->pxRect(l.close).contains(pos)) {
            m_target = Close;
            m_closePicture = m_down;
            update();
        } else if (m_window->pxRect(l.caption).contains(pos) ||
                   (!logo.isNull() && m_window->pxRect(l.logo).contains(pos))) {
            // Caption and logo are inert: a press there neither closes nor starts a drag, because
            // dragging needs the Surface target.
            m_target = Inert;
        } else {
            m_target = Surface;
        }
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Once a manual drag runs, every move goes to the window, whatever was pressed.
        if (m_window->manualDragActive()) {
            m_window->manualDragTo(e->globalPosition().toPoint());
            return;
        }
        if (m_target != Surface || !(e->buttons() & Qt::LeftButton))
            return;
        // Movement shorter than the platform's drag distance still counts as a click.
        if ((e->position().toPoint() - m_pressPos).manhattanLength() <
            QApplication::startDragDistance())
            return;
        // Clearing the target means the release that ends the drag does not also ask for a
        // graceful close.
        m_target = None;
        m_window->dragWindow();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Every release, of any button, is passed to endManualDrag first.
        m_window->endManualDrag();
        if (e->button() != Qt::LeftButton)
            return;
        const Target target = m_target;
        m_target = None;
        const bool inside = rect().contains(e->position().toPoint());
        // Like a push button, the close box closes only if the release is still on it; the picture
        // returns to up either way.
        if (target == Close) {
            m_closePicture = m_up;
            update();
            if (m_window->pxRect(m_window->layout().close).contains(e->position().toPoint()))
                m_window->closeWindow();
        } else if (target == Surface && inside) {
            m_window->raiseCloseGracefully();
        }
    }

private:
    enum Target
    {
        None,
        Close,
        Inert,
        Surface
    };
    PopupWindow* m_window;
    QImage m_up;
    QImage m_down;
    QImage m_closePicture;
    Target m_target = None;
    QPoint m_pressPos;
};

// The message text: centred, wrapped at words; a link when the popup is clickable.
class PopupMessageLabel final : public QLabel
{
public:
    PopupMessageLabel(PopupWindow* window, QWidget* parent) : QLabel(parent), m_window(window)
    {
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        // Plain text, so characters that look like markup are shown as they are.
        setTextFormat(Qt::PlainText);
        setFont(messageFont(false));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // A press with another button clears m_pressed, so its release raises no click.
        m_pressed = e->button() == Qt::LeftButton;
        m_pressPos = e->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_window->manualDragActive()) {
            m_window->manualDragTo(e->globalPosition().toPoint());
            return;
        }
        if (!m_pressed || !(e->buttons() & Qt::LeftButton))
            return;
        if ((e->position().toPoint() - m_pressPos).manhattanLength() <
            QApplication::startDragDistance())
            return;
        m_pressed = false;
        m_window->dragWindow();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_window->endManualDrag();
        const bool wasPressed = m_pressed;
        m_pressed = false;
        // A click needs a left press and a left release inside the label, with no drag in between.
        if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_window->raiseClick();
    }

private:
    PopupWindow* m_window;
    bool m_pressed = false;
    QPoint m_pressPos;
};

PopupWindow::PopupWindow(double twipsPerPixelX, double twipsPerPixelY)
    // The popup places and slides itself. A window manager may ignore the places a
    // managed window asks for (weston's XWayland one puts them at its own spot), so the
    // popup goes around it, as notification toasts and tooltips do on X11.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      m_tppX(twipsPerPixelX > 0 ? twipsPerPixelX : 15),
      m_tppY(twipsPerPixelY > 0 ? twipsPerPixelY : 15)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    // A popup closing must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Zavrek"));
    m_backColour = popupcolour::toQColor(popupcolour::WindowBackground, palette());

    m_holder = new PopupHolder(this);
    m_message = new PopupMessageLabel(this, m_holder);
    m_bar = new InertProgressBar(m_holder);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->hide();
    // 1905 by 1095 twips is the same messageSize that resizeControls passes to the layout; at 15
    // twips per pixel that is 127 by 73 px.
    m_message->setFixedSize(pxX(1905), pxY(1095));
}

PopupWindow::~PopupWindow() = default;

int PopupWindow::pxX(double twips) const
{
    return int(popupmath::roundHalfEven(twips / m_tppX));
}

int PopupWindow::pxY(double twips) const
{
    return int(popupmath::roundHalfEven(twips / m_tppY));
}

QRect PopupWindow::pxRect(const QRectF& twips) const
{
    // Each of x, y, width and height is converted on its own.
    return {pxX(twips.x()), pxY(twips.y()), pxX(twips.width()), pxY(twips.height())};
}

QWidget* PopupWindow::holder() const
{
    return m_holder;
}

QLabel* PopupWindow::messageLabel() const
{
    return m_message;
}

bool PopupWindow::closeButtonPressed() const
{
    return m_holder->closePressed();
}

void PopupWindow::setParentWindow(std::int64_t handle)
{
    // Handle 0 changes nothing; a foreign parent set earlier stays.
    if (handle == 0)
        return;
    // The first handle that wraps into a window is kept; later calls reparent to that same window.
    if (!m_foreignParent)
        m_foreignParent = QWindow::fromWinId(WId(handle));
    if (!m_foreignParent)
        return;
    // winId() forces a native window, so windowHandle() can return one.
    winId();
    if (QWindow* own = windowHandle())
        own->setParent(m_foreignParent);
}

void PopupWindow::setOuterWidth(int twips)
{
    // A negative size becomes 0, which applyGeometry treats as collapsed.
    m_width = std::max(twips, 0);
    applyGeometry();
}

void PopupWindow::setOuterHeight(int twips)
{
    m_height = std::max(twips, 0);
    applyGeometry();
}

void PopupWindow::setLeft(int twips)
{
    m_left = twips;
    applyGeometry();
}

void PopupWindow::setTop(int twips)
{
    m_top = twips;
    applyGeometry();
}

void PopupWindow::setCaption(const QString& text, std::uint32_t colour)
{
    m_holder->caption = text;
    m_holder->captionColour = popupcolour::toQColor(colour, palette());
    m_holder->update();
}

void PopupWindow::setMessage(const QString& text, std::uint32_t colour, bool link)
{
    m_message->setText(text);
    m_message->setFont(messageFont(link));
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::WindowText, popupcolour::toQColor(colour, palette()));
    m_message->setPalette(pal);
    if (link) {
        m_message->setCursor(QCursor(QPixmap::fromImage(PopupArt::linkPointer()),
                                     PopupArt::linkPointerHotSpot().x(),
                                     PopupArt::linkPointerHotSpot().y()));
    } else {
        m_message->unsetCursor();
    }
}

void PopupWindow::setBackColor(std::uint32_t colour)
{
    m_backColour = popupcolour::toQColor(colour, palette());
    update();
}

void PopupWindow::setLogo(const QImage& picture)
{
    m_holder->logo = picture;
    m_holder->update();
}

void PopupWindow::setBackground(const QImage& picture)
{
    m_holder->background = picture;
    m_holder->update();
}

void PopupWindow::setClosePictures(const QImage& up, const QImage& down)
{
    m_holder->setClosePictures(up, down);
}

void PopupWindow::setProgressBarVisible(bool visible)
{
    m_bar->setVisible(visible);
}

void PopupWindow::setProgressBarValue(int value)
{
    // Values outside 0..100 are clamped, for example 130 shows as 100.
    m_bar->setValue(std::clamp(value, 0, 100));
}

void PopupWindow::resizeControls(int msgHeight, int msgWidth)
{
    PopupLayoutInput in;
    in.width = msgWidth;
    in.height = msgHeight;
    const QImage& logo = m_holder->logo;
    in.hasLogo = !logo.isNull();
    // Logo, caption and close sizes are pixels times the ratio, because the layout works in twips.
    in.logoSize = QSizeF(logo.width() * m_tppX, logo.height() * m_tppY);
    const QFontMetrics fm(captionFont());
    const QString caption = m_holder->caption;
    // The caption's measured width gets two extra pixels before conversion.
    in.captionSize = QSizeF((fm.horizontalAdvance(caption) + 2) * m_tppX, fm.height() * m_tppY);
    const QSize close = m_holder->closeSize();
    in.closeSize = QSizeF(close.width() * m_tppX, close.height() * m_tppY);
    // Bar height and message size are fixed twip values, not read from the widgets.
    in.barHeight = 225;
    in.barTag = m_barTag;
    in.messageSize = QSizeF(1905, 1095);
    m_layout = PopupLayout::resizeControls(in);

    m_holderRect = m_layout.holder;
    m_holder->setGeometry(pxRect(m_holderRect));
    m_message->setGeometry(pxRect(m_layout.message));
    m_bar->setGeometry(pxRect(m_layout.bar));
    m_holder->update();
}

void PopupWindow::alignHolder()
{
    // Only the four directions dock; any other value returns without docking.
    if (m_direction < 0 || m_direction > 3)
        return;
    m_docked = true;
    placeHolder();
}

void PopupWindow::placeHolder()
{
    // Until alignHolder has run, resizes leave the holder where resizeControls put it.
    if (!m_docked)
        return;
    // Docked in whole pixels, so the content keeps its exact pixel size.
    const QSizeF client(pxX(m_width), pxY(m_height));
    const QRect current = m_holder->geometry();
    const QRectF docked =
        PopupLayout::alignHolder(m_direction, client, QRectF(current.topLeft(), current.size()));
    m_holder->setGeometry(docked.toRect());
}

void PopupWindow::applyGeometry()
{
    const QRect r(pxX(m_left), pxY(m_top), pxX(m_width), pxY(m_height));
    placeHolder();
    m_holder->update();
    if (r.width() <= 0 || r.height() <= 0) {
        // A window system cannot show an empty window: keep it unmapped while
        // collapsed, whatever the popup's state says.
        if (isVisible())
            QWidget::hide();
        return;
    }
    // setGeometry runs only on a change, which avoids a move or resize every tick when nothing
    // moved.
    if (geometry() != r)
        setGeometry(r);
    // A window hidden while collapsed is shown again once it regains area, as long as a show was
    // requested; hideWindow clears m_shown, so it stays hidden.
    if (m_shown && !isVisible())
        QWidget::show();
}

void PopupWindow::showNoActivate()
{
    m_shown = true;
    applyGeometry();
}

void PopupWindow::showTopMost()
{
    m_shown = true;
    applyGeometry();
    // Raised only when mapped; a collapsed window is not visible.
    if (isVisible())
        raise();
}

void PopupWindow::repaintNow()
{
    if (isVisible())
        repaint();
}

void PopupWindow::moveTo(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    applyGeometry();
}

void PopupWindow::hideWindow()
{
    m_shown = false;
    QWidget::hide();
}

void PopupWindow::closeWindow()
{
    close();
}

std::int64_t PopupWindow::handle() const
{
    // winId() creates the native window if needed, so a handle exists even before the first show.
    return std::int64_t(winId());
}

QRect PopupWindow::screenRect() const
{
    if (isVisible())
        return {mapToGlobal(QPoint(0, 0)), size()};
    // When not visible, the stored twips are converted, so a rectangle is reported even while
    // collapsed or before showing.
    return {pxX(m_left), pxY(m_top), pxX(m_width), pxY(m_height)};
}

bool PopupWindow::setTranslucency(int opacity)
{
    // Only these window systems honour a per-window opacity.
    static const QStringList supported{QStringLiteral("xcb"), QStringLiteral("windows"),
                                       QStringLiteral("cocoa")};
    if (!supported.contains(QGuiApplication::platformName()))
        return false;
    // Opacity 0..255 maps to 0.0..1.0; for example, 128 gives about 0.502.
    setWindowOpacity(std::clamp(opacity, 0, 255) / 255.0);
    return true;
}

void PopupWindow::dispose()
{
    // The listener is cleared first, so no event after this point calls back into the item that
    // let go.
    m_listener = nullptr;
    if (isVisible())
        QWidget::hide();
    // Deletion waits for the event loop, because dispose may run inside one of this window's own
    // handlers.
    deleteLater();
}

void PopupWindow::dragWindow()
{
    m_dragged = true;
    // The current mouse grab is released so the system move can take the pointer.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow* w = windowHandle();
    if (w && w->startSystemMove())
        return;
    // No interactive move from the window system: follow the pointer ourselves
    // until the button is released.
    m_manualDrag = true;
    // The offset from the frame's top-left corner to the pointer keeps the grabbed point under the
    // cursor in manualDragTo.
    m_dragOffset = QCursor::pos() - frameGeometry().topLeft();
}

void PopupWindow::manualDragTo(const QPoint& globalPos)
{
    move(globalPos - m_dragOffset);
}

void PopupWindow::raiseClick()
{
    // The signal is emitted before the listener is called, so Qt connections see the click even
    // without a listener.
    emit clicked();
    if (m_listener)
        m_listener->windowClick();
}

void PopupWindow::raiseCloseGracefully()
{
    emit closeGracefullyRequested();
    if (m_listener)
        m_listener->windowCloseGracefully();
}

void PopupWindow::closeEvent(QCloseEvent* event)
{
    // The close is always accepted: a popup cannot refuse to close.
    event->accept();
    // A window can receive more than one close event; the flag lets closing and windowClosing run
    // at most once.
    if (m_closingRaised)
        return;
    m_closingRaised = true;
    emit closing();
    if (m_listener)
        m_listener->windowClosing();
}

void PopupWindow::mousePressEvent(QMouseEvent* event)
{
    // Only the bare window surface outside the holder gets here.
    if (event->button() == Qt::LeftButton)
        close();
}

void PopupWindow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

void PopupWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
}

void PopupWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The back colour fills whatever part of the window the holder does not cover.
    p.fillRect(rect(), m_backColour);
}

void PopupWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Re-docks the holder after any resize, including one made by the window system.
    placeHolder();
}
