/*
 * Builds the colour panel: a grey panel at a fixed place holding captions, two horizontal scroll
 * bars used as sliders, their value labels and a painted close box. Each slider's valueChanged is
 * re-emitted as the panel's own signal, and connectTo routes these to ThemeController. The slider
 * setters block signals, so a move made by the program is never reported back as a user change.
 * The close box is a plain label, so the panel's event filter turns a left press and release on it
 * into closeClicked.
 */
#include "app/ui/colourpanel.h"

#include "app/themecontroller.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The close box: a raised grey square with a dark cross.
QPixmap closePicture()
{
    // On the 21 x 21 square, white top and left edges against grey and black bottom and right
    // edges give the raised look; the cross is drawn with a 2-pixel pen from 6 to 14.
    QPixmap pixmap(21, 21);
    pixmap.fill(QColor(192, 192, 192));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, 19, 0);
    painter.drawLine(0, 0, 0, 19);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(1, 19, 19, 19);
    painter.drawLine(19, 1, 19, 19);
    painter.setPen(Qt::black);
    painter.drawLine(0, 20, 20, 20);
    painter.drawLine(20, 0, 20, 20);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(6, 6, 14, 14);
    painter.drawLine(14, 6, 6, 14);
    return pixmap;
}

QScrollBar* makeSlider(QWidget* parent, const char* name, int maximum, int y)
{
    auto* slider = new QScrollBar(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    // Every slider starts at 0. The single step of 1 and page step of 100 are in the sliders' own
    // units (tenths of a degree for hue, hundredths for saturation).
    slider->setRange(0, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(100);
    slider->setGeometry(304, y, 233, 17);
    return slider;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& rect,
                  Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    // Vertical centring is added to whatever horizontal alignment the caller passes.
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

ColourPanel::ColourPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colourPanel"));
    setGeometry(38, 68, 749, 120);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    makeLabel(this, "hueCaption", QStringLiteral("Hue:"), {204, 44, 89, 17}, Qt::AlignRight);
    m_hue = makeSlider(this, "hueSlider", ThemeController::hueMaximum, 44);
    m_hueValueLabel =
        makeLabel(this, "hueValueLabel", QStringLiteral("0"), {540, 44, 33, 17}, Qt::AlignLeft);
    makeLabel(this, "saturationCaption", QStringLiteral("Saturation:"), {204, 68, 89, 17},
              Qt::AlignRight);
    m_saturation = makeSlider(this, "saturationSlider", ThemeController::saturationMaximum, 68);
    // Saturation starts at 100 to agree with its label. The slider signals are not connected yet,
    // so this setting reports nothing.
    m_saturation->setValue(100);
    m_saturationValueLabel = makeLabel(this, "saturationValueLabel", QStringLiteral("100"),
                                       {540, 68, 33, 17}, Qt::AlignLeft);

    m_colourPanelClose = new QLabel(this);
    m_colourPanelClose->setObjectName(QStringLiteral("colourPanelClose"));
    m_colourPanelClose->setPixmap(closePicture());
    m_colourPanelClose->setGeometry(716, 2, 21, 21);
    // A QLabel emits no click, so presses on it are caught in eventFilter below.
    m_colourPanelClose->installEventFilter(this);

    // valueChanged comes for every change, including each step of a drag.
    connect(m_hue, &QScrollBar::valueChanged, this, &ColourPanel::hueChanged);
    connect(m_saturation, &QScrollBar::valueChanged, this, &ColourPanel::saturationChanged);
    // The panel starts hidden; the theme logic shows it through ThemeView.
    hide();
}

// Each call adds another set of connections, so calling it twice with the same controller delivers
// every change twice.
void ColourPanel::connectTo(ThemeController* controller)
{
    connect(this, &ColourPanel::hueChanged, controller, &ThemeController::hueSliderChanged);
    connect(this, &ColourPanel::saturationChanged, controller,
            &ThemeController::saturationSliderChanged);
    connect(this, &ColourPanel::closeClicked, controller,
            &ThemeController::colourPanelCloseClicked);
}

void ColourPanel::setHueSlider(int value)
{
    // The blocker restores the slider's signals when it goes out of scope, just after the move.
    const QSignalBlocker quiet(m_hue);
    m_hue->setValue(value);
}

void ColourPanel::setSaturationSlider(int value)
{
    const QSignalBlocker quiet(m_saturation);
    m_saturation->setValue(value);
}

void ColourPanel::setHueLabel(const QString& text)
{
    m_hueValueLabel->setText(text);
}

void ColourPanel::setSaturationLabel(const QString& text)
{
    m_saturationValueLabel->setText(text);
}

bool ColourPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_colourPanelClose) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press is consumed, and only a left press is remembered; a release then counts as
            // a click only if the press began on the picture.
            m_closePressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Example: a left press on the box, a drag off it and a release outside gives
            // contains() false, so no click is reported.
            const bool click = m_closePressed && mouse->button() == Qt::LeftButton &&
                               m_colourPanelClose->rect().contains(mouse->position().toPoint());
            m_closePressed = false;
            if (click)
                emit closeClicked();
            // Both press and release are swallowed, so the label itself never sees them.
            return true;
        }
    }
    // Events for any other watched object go to the base class unchanged.
    return QWidget::eventFilter(watched, event);
}
