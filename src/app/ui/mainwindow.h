#pragma once

#include "app/chromecontroller.h"
#include "app/mainview.h"
#include "app/skinsurfaces.h"
#include "app/themeview.h"
#include "imaging/ui/widgetshape.h"
#include "panes/tickerview.h"
#include "playback/playbackview.h"

#include <QPixmap>
#include <QWidget>

#include <array>

class ColourPanel;
class ExternalBrowser;
class PaneFrame;
class PictureButton;
class QLabel;
class QPushButton;
class QWebEngineProfile;
class WebEnginePane;

// The frameless, skinned main window. It shows state and forwards the user's
// actions; the logic lives in the controllers that drive it through MainView.
class MainWindow final : public QWidget,
                         public MainView,
                         public ThemeView,
                         public ChromeView,
                         public PlaybackView,
                         public TickerView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // Without a profile the panes wait for attachPanes(): the window can be shown
    // before the web engine starts.
    MainWindow(QWebEngineProfile* profile, ExternalBrowser* browser, QWidget* parent = nullptr);
    ~MainWindow() override;
    void attachPanes(QWebEngineProfile* profile);

    // MainView
    bool setSkinPicture(SkinPicture which, const QImage& picture) override;
    QImage backgroundPicture() const override;
    ShapeableWindow* shapeTarget() override { return &m_shape; }
    BrowserPane* pane(PaneId id) override;
    bool framesExist() const override;
    bool createFrame(const FrameSpec& spec) override;
    bool setFrameVisible(FrameId id, bool visible) override;
    bool setFrameHeight(FrameId id, int height) override;
    int scrollBarWidth() const override;
    int scrollBarHeight() const override;
    void setAlwaysOnTop(bool on) override;

    // ThemeView
    bool setArrowImage(Arrow arrow, const QString& filePath) override;
    void setArrowToolTips(const QString& text) override;
    void setColourPanelVisible(bool visible) override;
    bool isColourPanelVisible() const override;
    void setHueSlider(int value) override;
    void setSaturationSlider(int value) override;
    void setHueLabel(const QString& text) override;
    void setSaturationLabel(const QString& text) override;
    void showRecolouredSurfaces() override { showSurfaces(); }

    // ChromeView
    void minimizeWindow() override { showMinimized(); }
    void unloadWindow() override { close(); }

    // PlaybackView
    void setPlayerFrameVisible(bool visible) override { setFrameVisible(FrameId::Player, visible); }
    void setAnnouncementFrameVisible(bool visible) override
    {
        setFrameVisible(FrameId::News, visible);
    }
    void setNowPlayingCaption(const QString& caption) override;
    void setFullScreenButtonShown(bool shown) override;

    // TickerView
    void setTickerCaption(const QString& caption) override;
    void setTickerColour(const QColor& colour) override;
    void setTickerUnderlined(bool underlined) override;
    void setTickerMessage(const QString& text, bool hasLink) override;

    // The theme's colour for what the program draws on the skin itself.
    void setLookAccent(const QColor& accent);

    SkinSurfaces& surfaces() { return m_surfaces; }
    ColourPanel* colourPanel() const { return m_colourPanel; }
    PaneFrame* frame(FrameId id) const { return m_frames[static_cast<int>(id)]; }
    WebEnginePane* webPane(PaneId id) const { return m_panes[static_cast<int>(id)]; }

    PictureButton* aboutButton() const { return m_aboutButton; }
    PictureButton* minimiseButton() const { return m_minimiseButton; }
    PictureButton* closeButton() const { return m_closeButton; }
    PictureButton* themeLeftArrow() const { return m_themeLeftArrow; }
    PictureButton* themeRightArrow() const { return m_themeRightArrow; }
    QLabel* nowPlayingLabel() const { return m_nowPlayingLabel; }
    QLabel* tickerLabel() const { return m_tickerLabel; }
    QLabel* newsIcon() const { return m_newsIcon; }
    QPushButton* fullScreenButton() const { return m_fullScreenButton; }
    QPushButton* optionsButton() const { return m_optionsButton; }
    QPushButton* listsButton() const { return m_listsButton; }

    // Repaints the background and caption buttons from the surfaces.
    void showSurfaces();

signals:
    // The window became the program's active window.
    void activated();
    void closing();
    void tickerLabelClicked();
    void tickerLabelHovered();
    void newsIconClicked();
    // A press on the bare background handed the window to the system's move loop.
    void windowMoveStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();

    WidgetShape m_shape;
    SkinSurfaces m_surfaces;
    // The shown background over black, opaque, made once per picture: a repaint of
    // a strip of the window copies that strip instead of blending the picture again.
    QPixmap m_skin;
    qint64 m_skinKey = 0;
    std::array<WebEnginePane*, PaneCount> m_panes{};
    std::array<PaneFrame*, FrameCount> m_frames{};

    PictureButton* m_aboutButton = nullptr;
    PictureButton* m_minimiseButton = nullptr;
    PictureButton* m_closeButton = nullptr;
    PictureButton* m_themeLeftArrow = nullptr;
    PictureButton* m_themeRightArrow = nullptr;
    QLabel* m_themeLabel = nullptr;
    QLabel* m_nowPlayingLabel = nullptr;
    QLabel* m_tickerLabel = nullptr;
    QLabel* m_newsIcon = nullptr;
    QWidget* m_centreBackdrop = nullptr;
    ColourPanel* m_colourPanel = nullptr;
    QPushButton* m_fullScreenButton = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPushButton* m_listsButton = nullptr;
};
