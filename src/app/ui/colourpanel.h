#pragma once

#include <QWidget>

class QLabel;
class QScrollBar;
class ThemeController;

// The colour panel: free hue and saturation sliders over the banner
// area, 749 x 120 pixels, hidden until Shift + right button on a theme arrow. The
// sliders report every change and every step of a drag; the program moves them
// without a report.
class ColourPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColourPanel)

public:
    explicit ColourPanel(QWidget* parent = nullptr);

    // Routes the sliders and the close picture to the theme logic.
    void connectTo(ThemeController* controller);

    void setHueSlider(int value);
    void setSaturationSlider(int value);
    void setHueLabel(const QString& text);
    void setSaturationLabel(const QString& text);

    QScrollBar* hueSlider() const { return m_hue; }
    QScrollBar* saturationSlider() const { return m_saturation; }
    QLabel* colourPanelClose() const { return m_colourPanelClose; }

signals:
    void hueChanged(int value);
    void saturationChanged(int value);
    void closeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* m_hue = nullptr;
    QScrollBar* m_saturation = nullptr;
    QLabel* m_hueValueLabel = nullptr;
    QLabel* m_saturationValueLabel = nullptr;
    QLabel* m_colourPanelClose = nullptr;
    bool m_closePressed = false;
};
