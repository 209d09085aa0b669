/*
 * Builds a small stay-on-top player window whose web pane fills it and whose control bar overlays
 * the bottom strip, shown only while the pointer is inside. The bar's button and slider reach the
 * caller through the Controls callbacks, and showBar pulls the current name and volume from them
 * each time it appears. Place and size are read from the geometry file at construction and written
 * back as base64 when the window closes; the closed callback then runs once.
 */
#include "playback/ui/miniplayerwindow.h"

#include "base/programfolder.h"
#include "panes/ui/webenginepane.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

#include <utility>

namespace {
constexpr int kBarHeight = 32;
} // namespace

MiniPlayerWindow::MiniPlayerWindow(QWebEngineProfile* profile, ExternalBrowser* browser,
                                   QString geometryFile, Controls controls,
                                   std::function<void()> closed)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      m_geometryFile(std::move(geometryFile)), m_controls(std::move(controls)),
      m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("MiniPlayerWindow"));
    setWindowTitle(QStringLiteral("Zavrek Media Center"));
    setMinimumSize(200, 120);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    m_pane = new WebEnginePane(profile, browser, this, QStringLiteral("miniPane"));

    // The bar is created after the pane, so as a later sibling it is drawn over the pane.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("miniBar"));
    m_bar->setAutoFillBackground(true);
    m_name = new QLabel(m_bar);
    m_playPause = new QToolButton(m_bar);
    m_playPause->setText(QStringLiteral("\u23EF"));
    const bool turkish = m_controls.turkish;
    m_playPause->setToolTip(turkish ? QStringLiteral("Oynat / Duraklat")
                                    : QStringLiteral("Play / Pause"));
    m_playPause->setAccessibleName(m_playPause->toolTip());
    m_volume = new QSlider(Qt::Horizontal, m_bar);
    m_volume->setRange(0, 100);
    m_volume->setMaximumWidth(100);
    m_volume->setAccessibleName(turkish ? QStringLiteral("Ses düzeyi") : QStringLiteral("Volume"));
    m_back = new QToolButton(m_bar);
    m_back->setText(QStringLiteral("\u2922"));
    m_back->setToolTip(turkish ? QStringLiteral("Ana pencereye dön (P)")
                               : QStringLiteral("Back to the main window (P)"));
    m_back->setAccessibleName(m_back->toolTip());
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(m_name, 1);
    row->addWidget(m_playPause);
    row->addWidget(m_volume);
    row->addWidget(m_back);
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_controls.playPause)
            m_controls.playPause();
    });
    // Only a drag is forwarded: the setValue in showBar also emits valueChanged, but the slider is
    // not down then, so the shown value is not sent back.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        if (m_controls.setVolume && m_volume->isSliderDown())
            m_controls.setVolume(value / 100.0);
    });
    connect(m_back, &QToolButton::clicked, this, &QWidget::close);
    m_bar->hide();

    // Where the user left it, else in the lower right corner of the screen.
    resize(480, 270);
    // The file holds base64 geometry with a trailing newline, which trimmed() removes; a missing
    // file or geometry that fails to restore falls back to the corner placement.
    const auto saved = readWholeFile(m_geometryFile);
    if (!saved || !restoreGeometry(QByteArray::fromBase64(saved->trimmed()))) {
        // Example: an available area from (0,0) to (1919,1039) puts the top left at (1415,721),
        // leaving 24 pixels to the right of the 480x270 window and 48 below it.
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().bottomRight() - QPoint(width() + 24, height() + 48));
    }
    layoutChildren();
}

MiniPlayerWindow::~MiniPlayerWindow() = default;

BrowserPane* MiniPlayerWindow::pane()
{
    return m_pane;
}

void MiniPlayerWindow::showAndFocus()
{
    show();
    raise();
    activateWindow();
    if (m_pane && m_pane->view())
        m_pane->view()->setFocus();
}

void MiniPlayerWindow::layoutChildren()
{
    // The pane covers the whole window; the bar only overlaps its bottom kBarHeight pixels.
    if (m_pane)
        m_pane->setGeometry(rect());
    m_bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
}

void MiniPlayerWindow::showBar(bool shown)
{
    if (shown) {
        m_name->setText(m_controls.name ? m_controls.name() : QString());
        // The volume from Controls runs from 0 to 1, so 0.456 shows as 46; while the user drags,
        // the slider keeps its own value.
        if (!m_volume->isSliderDown() && m_controls.volume)
            m_volume->setValue(qRound(m_controls.volume() * 100));
        m_bar->raise();
    }
    m_bar->setVisible(shown);
}

void MiniPlayerWindow::saveGeometryFile()
{
    // Only a visible window's geometry is written, and an empty file name turns saving off.
    if (!m_geometryFile.isEmpty() && isVisible())
        writeFileAtomically(m_geometryFile, saveGeometry().toBase64() + '\n');
}

void MiniPlayerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void MiniPlayerWindow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    showBar(true);
}

void MiniPlayerWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    showBar(false);
}

void MiniPlayerWindow::closeEvent(QCloseEvent* event)
{
    // Saved before the base close handling runs, while the window is still visible.
    saveGeometryFile();
    QWidget::closeEvent(event);
    // std::exchange empties m_closed, so a second accepted close calls nothing.
    if (event->isAccepted())
        if (auto closed = std::exchange(m_closed, nullptr))
            closed();
}
