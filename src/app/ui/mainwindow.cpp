/*
 * Builds and runs the frameless, fixed-size main window. The constructor places the web panes over
 * a dark backdrop, and buildControls adds the caption buttons, labels and push buttons at fixed
 * coordinates. Controllers then drive the window through the view interfaces: skin pictures,
 * captions, ticker state and frames. createFrame moves each pane's view into a PaneFrame. m_panes
 * and m_frames are indexed by PaneId and FrameId cast to int. The background is drawn from
 * SkinSurfaces through a cached opaque pixmap, and a left press on the bare background hands the
 * window to the system's move loop.
 */
#include "app/ui/mainwindow.h"

#include "app/themelook.h"
#include "app/ui/colourpanel.h"
#include "app/ui/paneframe.h"
#include "app/ui/picturebutton.h"
#include "panes/ui/webenginepane.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QWebEngineView>
#include <QWindow>

namespace {
// The window's size in pixels. Every position below is an absolute coordinate inside this 842×631
// area, which setFixedSize keeps the window from leaving.
constexpr int kWidth = 842;
constexpr int kHeight = 631;

// The base font for the labels; the buttons and the theme label use it at 10 pixels.
QFont boldSmallFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// The arrows' own pictures, for a skin that brings none.
QImage builtInArrow(bool left)
{
    // A transparent 14×14 image. The left arrow's tip is at (3, 7) and the right arrow's at (11,
    // 7), mirror images around x 7.
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 230, 250));
    QPainterPath path;
    if (left) {
        path.moveTo(10, 2);
        path.lineTo(3, 7);
        path.lineTo(10, 12);
    } else {
        path.moveTo(4, 2);
        path.lineTo(11, 7);
        path.lineTo(4, 12);
    }
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

// The new-announcement icon: a small envelope.
QPixmap envelopeIcon()
{
    // A filled rectangle with two lines from the top corners meeting at (8, 7), drawing the
    // envelope's flap.
    QImage image(16, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 1));
    p.setBrush(QColor(255, 214, 80));
    p.drawRect(QRectF(0.5, 0.5, 15, 11));
    p.drawLine(QPointF(0.5, 0.5), QPointF(8, 7));
    p.drawLine(QPointF(15.5, 0.5), QPointF(8, 7));
    return QPixmap::fromImage(image);
}

QString buttonStyle()
{
    // The starting button look, used until a theme calls setLookAccent.
    return ThemeLook::skinButtonStyle(ThemeLook::accent(0, 100));
}
} // namespace

MainWindow::MainWindow(QWebEngineProfile* profile, ExternalBrowser* browser, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_shape(this)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Zavrek Media Center"));
    setFixedSize(kWidth, kHeight);
    // paintEvent paints every pixel of the area it is asked for, with either the plain fill or the
    // cached skin, so Qt does not need to clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The panes' starting places and sizes; the load moves them into their
    // frames, where they keep these sizes.
    const struct
    {
        // Player has Centre's rectangle and starts hidden, so the two share one place. News starts
        // hidden over Centre's bottom strip, from y 520 to 584.
        PaneId id;
        QRect rect;
        bool shown;
    } initialPanes[] = {
        {PaneId::Banner, QRect(38, 68, 762, 137), true},
        {PaneId::Menu, QRect(488, 215, 295, 353), true},
        {PaneId::Centre, QRect(38, 215, 468, 370), true},
        {PaneId::News, QRect(38, 520, 468, 64), false},
        {PaneId::Player, QRect(38, 215, 468, 370), false},
        {PaneId::Colour, QRect(216, 16, 213, 21), false},
        {PaneId::Ticker, QRect(38, 570, 766, 20), true},
        {PaneId::Recommend, QRect(24, 16, 89, 25), false},
    };
    // Created before the panes, so it is stacked below them; it shows wherever no pane covers the
    // centre area.
    m_centreBackdrop = new QWidget(this);
    m_centreBackdrop->setObjectName(QStringLiteral("centreBackdrop"));
    m_centreBackdrop->setGeometry(38, 215, 449, 353);
    m_centreBackdrop->setAutoFillBackground(true);
    QPalette backdrop = m_centreBackdrop->palette();
    backdrop.setColor(QPalette::Window, QColor(6, 10, 20));
    m_centreBackdrop->setPalette(backdrop);

    for (const auto& d : initialPanes) {
        auto* pane = new WebEnginePane(profile, browser, this, paneName(d.id));
        pane->setGeometry(d.rect);
        pane->setVisible(d.shown);
        // Only the menu shows its scroll bars; every other frame cuts them off.
        pane->setScrollBarsShown(d.id == PaneId::Menu);
        // PaneId values index m_panes directly, so every id used here must be below PaneCount.
        m_panes[static_cast<int>(d.id)] = pane;
    }
    // Built after the panes, so the buttons and labels are stacked above them.
    buildControls();

    // previous and first live inside the mutable lambda, so their values carry from one focus
    // change to the next without any members.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this, previous = static_cast<QWindow*>(nullptr), first = true](QWindow* now) mutable {
                // Coming back from another window of the program, or the first
                // time, counts; switching from another program does not.
                if (now && now == windowHandle() && (first || previous)) {
                    first = false;
                    emit activated();
                }
                previous = now;
            });
}

MainWindow::~MainWindow() = default;

void MainWindow::attachPanes(QWebEngineProfile* profile)
{
    // Entries with no pane are skipped; every existing pane gets the same profile.
    for (WebEnginePane* pane : m_panes)
        if (pane)
            pane->attach(profile);
}

void MainWindow::buildControls()
{
    // The caption buttons sit 22 pixels apart at y 11, from left to right about, minimise and
    // close. They show nothing until setSkinPicture or showSurfaces gives them a picture.
    m_aboutButton = new PictureButton(this);
    m_aboutButton->setObjectName(QStringLiteral("aboutButton"));
    m_aboutButton->move(741, 11);
    m_minimiseButton = new PictureButton(this);
    m_minimiseButton->setObjectName(QStringLiteral("minimiseButton"));
    m_minimiseButton->move(763, 11);
    m_closeButton = new PictureButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->move(785, 11);

    m_themeLeftArrow = new PictureButton(this);
    m_themeLeftArrow->setObjectName(QStringLiteral("themeLeftArrow"));
    // Both arrows start with the built-in pictures; setSkinPicture or setArrowImage can replace
    // them.
    m_themeLeftArrow->setPicture(builtInArrow(true));
    m_themeLeftArrow->move(723, 40);
    m_themeRightArrow = new PictureButton(this);
    m_themeRightArrow->setObjectName(QStringLiteral("themeRightArrow"));
    m_themeRightArrow->setPicture(builtInArrow(false));
    m_themeRightArrow->move(782, 40);

    const QFont bold = boldSmallFont();
    m_themeLabel = new QLabel(QStringLiteral("Renkler"), this);
    m_themeLabel->setObjectName(QStringLiteral("themeLabel"));
    QFont small = bold;
    small.setPixelSize(10);
    m_themeLabel->setFont(small);
    m_themeLabel->setStyleSheet(QStringLiteral("color: #e8efff; background: transparent;"));
    m_themeLabel->setToolTip(QStringLiteral("Msn listendekilere tavsiye et"));
    m_themeLabel->move(740, 40);
    m_themeLabel->adjustSize();

    // The colour panel covers the banner area, in front of the banner's frame.
    m_colourPanel = new ColourPanel(this);
    m_colourPanel->setObjectName(QStringLiteral("colourPanel"));
    m_colourPanel->setGeometry(38, 68, 749, 120);
    // Stays hidden until setColourPanelVisible(true).
    m_colourPanel->hide();

    m_nowPlayingLabel =
        new QLabel(QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz"), this);
    m_nowPlayingLabel->setObjectName(QStringLiteral("nowPlayingLabel"));
    m_nowPlayingLabel->setFont(bold);
    m_nowPlayingLabel->setStyleSheet(QStringLiteral("color: #f2f6ff; background: transparent;"));
    // Plain text, so a programme name containing markup characters is shown as written.
    m_nowPlayingLabel->setTextFormat(Qt::PlainText);
    m_nowPlayingLabel->move(38, 197);
    // A long programme name stops short of the full-screen button instead of
    // running under it.
    m_nowPlayingLabel->setMaximumWidth(412 - 38 - 4);
    m_nowPlayingLabel->adjustSize();
    // It starts named with its first text, so the first setNowPlayingCaption with different text
    // renames it.
    m_nowPlayingLabel->setAccessibleName(m_nowPlayingLabel->text());

    m_fullScreenButton = new QPushButton(QStringLiteral("Tam Ekran"), this);
    m_fullScreenButton->setObjectName(QStringLiteral("fullScreenButton"));
    QFont buttonFont = bold;
    buttonFont.setPixelSize(10);
    m_fullScreenButton->setFont(buttonFont);
    m_fullScreenButton->setStyleSheet(buttonStyle());
    m_fullScreenButton->setGeometry(412, 196, 74, 18);
    // Stays hidden until setFullScreenButtonShown(true).
    m_fullScreenButton->hide();

    m_optionsButton = new QPushButton(QStringLiteral("Seçenekler"), this);
    m_optionsButton->setObjectName(QStringLiteral("optionsButton"));
    m_optionsButton->setFont(buttonFont);
    m_optionsButton->setStyleSheet(buttonStyle());
    m_optionsButton->setGeometry(712, 192, 69, 21);

    // Beside "Seçenekler", in the free strip left of it.
    m_listsButton = new QPushButton(QStringLiteral("Listeler"), this);
    m_listsButton->setObjectName(QStringLiteral("listsButton"));
    m_listsButton->setFont(buttonFont);
    m_listsButton->setStyleSheet(buttonStyle());
    // Same size as the options button: 639 + 69 = 708, which leaves a 4-pixel gap before the
    // options button at x 712.
    m_listsButton->setGeometry(639, 192, 69, 21);
    m_listsButton->setToolTip(QStringLiteral("Kanal Listeleri (Ctrl+L)"));
    m_listsButton->setAccessibleName(QStringLiteral("Kanal Listeleri"));

    m_tickerLabel = new QLabel(this);
    m_tickerLabel->setObjectName(QStringLiteral("tickerLabel"));
    m_tickerLabel->setFont(bold);
    m_tickerLabel->setTextFormat(Qt::PlainText);
    m_tickerLabel->setAttribute(Qt::WA_TranslucentBackground);
    // Green until a theme calls setTickerColour.
    m_tickerLabel->setStyleSheet(QStringLiteral("color: rgb(0,128,0); background: transparent;"));
    m_tickerLabel->setCursor(Qt::ArrowCursor);
    m_tickerLabel->move(38, 574);
    // The ticker stays on its strip; the skin's border is not written over.
    m_tickerLabel->setMaximumWidth(746);
    m_tickerLabel->setMouseTracking(true);
    // With mouse tracking, moves arrive without a button held; eventFilter turns hovers and left
    // clicks into signals.
    m_tickerLabel->installEventFilter(this);

    m_newsIcon = new QLabel(this);
    m_newsIcon->setObjectName(QStringLiteral("newsIcon"));
    m_newsIcon->setPixmap(envelopeIcon());
    // The geometry matches the 16×12 envelope pixmap.
    m_newsIcon->setGeometry(705, 595, 16, 12);
    m_newsIcon->setToolTip(QStringLiteral("Okunmamış Yeni İletiler Var"));
    m_newsIcon->hide();
    m_newsIcon->setCursor(Qt::PointingHandCursor);
    m_newsIcon->installEventFilter(this);

    // Labels, pictures and panels pass the presses they do not use on to the
    // window, which would take them for presses on its background: only the bare
    // background moves the window.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_themeLabel, m_nowPlayingLabel, m_tickerLabel, m_newsIcon,
                                         m_centreBackdrop, m_colourPanel})
        w->setAttribute(Qt::WA_NoMousePropagation);
}

bool MainWindow::setSkinPicture(SkinPicture which, const QImage& picture)
{
    // A null picture changes nothing and returns false, whatever its kind.
    if (picture.isNull())
        return false;
    switch (which) {
    case SkinPicture::Background:
        // Only a repaint is requested; paintEvent sees the new picture through its cache key and
        // rebuilds the cached skin.
        m_surfaces.setPicture(SkinSurfaces::Window, picture);
        update();
        break;
    case SkinPicture::Minimize:
        m_surfaces.setPicture(SkinSurfaces::Minimize, picture);
        // The button receives a pointer into m_surfaces, so what it shows comes from the surfaces
        // this window owns.
        m_minimiseButton->setShownPicture(&m_surfaces.shown(SkinSurfaces::Minimize));
        break;
    case SkinPicture::Close:
        m_surfaces.setPicture(SkinSurfaces::Close, picture);
        m_closeButton->setShownPicture(&m_surfaces.shown(SkinSurfaces::Close));
        break;
    case SkinPicture::Info:
        m_surfaces.setPicture(SkinSurfaces::About, picture);
        m_aboutButton->setShownPicture(&m_surfaces.shown(SkinSurfaces::About));
        break;
    case SkinPicture::ColorLeft:
        // The arrows keep their own pictures outside m_surfaces, so showSurfaces does not redraw
        // them.
        m_themeLeftArrow->setPicture(picture);
        break;
    case SkinPicture::ColorRight:
        m_themeRightArrow->setPicture(picture);
        break;
    }
    return true;
}

void MainWindow::setNowPlayingCaption(const QString& caption)
{
    m_nowPlayingLabel->setText(caption);
    // adjustSize widens the label only up to the maximum width set in buildControls.
    m_nowPlayingLabel->adjustSize();
    // A screen reader hears the line once per change, not once per repeat of it.
    if (m_nowPlayingLabel->accessibleName() != caption)
        m_nowPlayingLabel->setAccessibleName(caption);
}

void MainWindow::setFullScreenButtonShown(bool shown)
{
    if (shown) {
        // Raised before it is shown, so it sits above panes and frames created after it.
        m_fullScreenButton->raise();
        m_fullScreenButton->show();
    } else {
        m_fullScreenButton->hide();
    }
}

void MainWindow::setTickerCaption(const QString& caption)
{
    m_tickerLabel->setText(caption);
    m_tickerLabel->adjustSize();
}

void MainWindow::setTickerMessage(const QString& text, bool hasLink)
{
    // Named with the whole message before it types: the label's own text changes
    // with every letter, and a reader would announce each of them.
    if (m_tickerLabel->accessibleName() != text)
        m_tickerLabel->setAccessibleName(text);
    // Only a message that carries a link can be reached with Tab.
    m_tickerLabel->setFocusPolicy(hasLink ? Qt::TabFocus : Qt::NoFocus);
}

void MainWindow::setLookAccent(const QColor& accent)
{
    // One stylesheet is applied to all three push buttons, so they keep the same accent.
    const QString style = ThemeLook::skinButtonStyle(accent);
    m_fullScreenButton->setStyleSheet(style);
    m_optionsButton->setStyleSheet(style);
    m_listsButton->setStyleSheet(style);
}

void MainWindow::setTickerColour(const QColor& colour)
{
    // Replaces the whole stylesheet; every colour keeps the transparent background.
    m_tickerLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
}

void MainWindow::setTickerUnderlined(bool underlined)
{
    QFont font = m_tickerLabel->font();
    font.setUnderline(underlined);
    m_tickerLabel->setFont(font);
    // Resized after the font change so the label fits its text again.
    m_tickerLabel->adjustSize();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_newsIcon && event->type() == QEvent::MouseButtonPress)
        emit newsIconClicked();
    if (watched == m_tickerLabel) {
        // Every move over the ticker emits tickerLabelHovered. A click is counted on the left
        // button's release, not on the press.
        if (event->type() == QEvent::MouseMove)
            emit tickerLabelHovered();
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit tickerLabelClicked();
    }
    // No event is consumed here: presses, moves and releases still reach the watched widgets.
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::setArrowImage(Arrow arrow, const QString& filePath)
{
    // A missing or unreadable file leaves the current picture in place and returns false.
    const QImage image(filePath);
    if (image.isNull())
        return false;
    (arrow == Arrow::Left ? m_themeLeftArrow : m_themeRightArrow)->setPicture(image);
    return true;
}

void MainWindow::setArrowToolTips(const QString& text)
{
    m_themeLeftArrow->setToolTip(text);
    m_themeRightArrow->setToolTip(text);
}

void MainWindow::setColourPanelVisible(bool visible)
{
    m_colourPanel->setVisible(visible);
    // Raised when shown, so it lies in front of the banner's frame even when that frame was
    // created later.
    if (visible)
        m_colourPanel->raise();
}

bool MainWindow::isColourPanelVisible() const
{
    // Reads the panel's own hidden flag, so the answer stays true while the whole window is
    // minimised.
    return !m_colourPanel->isHidden();
}

void MainWindow::setHueSlider(int value)
{
    m_colourPanel->setHueSlider(value);
}

void MainWindow::setSaturationSlider(int value)
{
    m_colourPanel->setSaturationSlider(value);
}

void MainWindow::setHueLabel(const QString& text)
{
    m_colourPanel->setHueLabel(text);
}

void MainWindow::setSaturationLabel(const QString& text)
{
    m_colourPanel->setSaturationLabel(text);
}

QImage MainWindow::backgroundPicture() const
{
    // Returns the stored Window picture; paintEvent instead draws shown(Window).
    return m_surfaces.picture(SkinSurfaces::Window);
}

void MainWindow::showSurfaces()
{
    // Gives each caption button its shown surface again and repaints. paintEvent rebuilds the
    // cached skin when the shown background's cache key has changed.
    m_minimiseButton->setShownPicture(&m_surfaces.shown(SkinSurfaces::Minimize));
    m_closeButton->setShownPicture(&m_surfaces.shown(SkinSurfaces::Close));
    m_aboutButton->setShownPicture(&m_surfaces.shown(SkinSurfaces::About));
    update();
}

BrowserPane* MainWindow::pane(PaneId id)
{
    // Null for any id whose entry was never filled.
    return m_panes[static_cast<int>(id)];
}

bool MainWindow::framesExist() const
{
    // True as soon as one frame exists; before any createFrame call every entry is null.
    for (PaneFrame* f : m_frames)
        if (f)
            return true;
    return false;
}

bool MainWindow::createFrame(const FrameSpec& spec)
{
    WebEnginePane* pane = m_panes[static_cast<int>(spec.pane)];
    // Nothing is created without a pane and its web view; false tells the caller.
    if (!pane || !pane->view())
        return false;
    auto* frame = new PaneFrame(spec.name, this);
    switch (spec.stacking) {
    case FrameSpec::Stacking::SendToBack:
        // The frame's stacking among the window's children is set before it is placed.
        frame->lower();
        break;
    case FrameSpec::Stacking::BringToFront:
        frame->raise();
        break;
    case FrameSpec::Stacking::Unchanged:
        break;
    }
    frame->setGeometry(spec.rect);
    // Reparenting the view hides it, so the pane's earlier visibility is recorded first and
    // restored afterwards.
    const bool paneShown = pane->isVisible();
    pane->view()->setParent(frame);
    // Placed two pixels up and left of the frame's corner, at the size the spec gives.
    pane->setGeometry(QRect(QPoint(-2, -2), spec.paneSize));
    pane->setVisible(paneShown);
    // The frame's visibility follows the spec's end-of-load setting, independent of the pane's
    // own.
    frame->setVisible(spec.shownAtLoadEnd);
    // The frame is stored at spec.id, its FrameId; the pane was found through spec.pane.
    m_frames[static_cast<int>(spec.id)] = frame;
    // The ticker's text is drawn by the program over its feed pane; keep it on top.
    if (m_tickerLabel)
        m_tickerLabel->raise();
    return true;
}

bool MainWindow::setFrameVisible(FrameId id, bool visible)
{
    PaneFrame* f = frame(id);
    if (!f)
        return false;
    f->setVisible(visible);
    return true;
}

bool MainWindow::setFrameHeight(FrameId id, int height)
{
    // An id with no frame yet returns false and changes nothing.
    PaneFrame* f = frame(id);
    if (!f)
        return false;
    // Only the height changes; the frame keeps its width.
    f->resize(f->width(), height);
    return true;
}

int MainWindow::scrollBarWidth() const
{
    // Width and height both read the style's single scroll bar extent.
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int MainWindow::scrollBarHeight() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void MainWindow::setAlwaysOnTop(bool on)
{
    // Only a window that already exists natively needs its position and visibility kept.
    if (testAttribute(Qt::WA_WState_Created) && windowHandle()) {
        // Changing the flag on a created window must not move, resize or hide it.
        const bool wasVisible = isVisible();
        const QPoint position = pos();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        move(position);
        if (wasVisible)
            show();
    } else {
        // Before creation the flag is only stored, and it applies once the window is created.
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& background = m_surfaces.shown(SkinSurfaces::Window);
    // With no background picture the whole window gets a plain fill and nothing is cached.
    if (background.isNull()) {
        painter.fillRect(rect(), QColor(16, 38, 92));
        return;
    }
    // Rebuilt only when the window size or the shown picture has changed. For example, an 800×600
    // picture on the 842×631 window leaves a black strip 42 pixels wide on the right and 31 pixels
    // high at the bottom.
    if (m_skin.size() != size() || m_skinKey != background.cacheKey()) {
        QImage opaque(size(), QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QPainter compose(&opaque);
        compose.drawImage(0, 0, background);
        compose.end();
        m_skin = QPixmap::fromImage(std::move(opaque));
        m_skinKey = background.cacheKey();
    }
    const QRect dirty = event->rect();
    // Copies only the dirty rectangle, from the same place in the cache.
    painter.drawPixmap(dirty, m_skin, dirty);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // Only the bare background moves the window, and only with the left button.
    // Labels, the icon, the backdrop and the colour panel let presses through to
    // the window; a press that went through one of them is not on the background.
    if (event->button() == Qt::LeftButton && windowHandle() &&
        !childAt(event->position().toPoint())) {
        // windowMoveStarted is emitted before the system takes over the move.
        emit windowMoveStarted();
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    // Any other press gets QWidget's default handling.
    QWidget::mousePressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // closing is emitted before the close is accepted, so listeners run while the window still
    // exists.
    emit closing();
    event->accept();
}
