#pragma once

#include "popups/popuplayout.h"
#include "popups/popupview.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

class PopupHolder;
class PopupMessageLabel;

// The window of one popup: frameless, above all other windows, never takes the
// focus, stays out of the task bar. Its content is laid out once for the full size
// and docked to the edge that moves, so it seems to slide out of the anchor edge
// while the engine changes only the window's outer rectangle.
class PopupWindow final : public QWidget, public PopupView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupWindow)

public:
    // Created and loaded hidden; lengths are converted with the given twips-per-pixel
    // factors of the screen.
    PopupWindow(double twipsPerPixelX, double twipsPerPixelY);
    ~PopupWindow() override;

    void setListener(PopupViewListener* listener) override { m_listener = listener; }
    void setParentWindow(std::int64_t handle) override;
    void setDirection(int direction) override { m_direction = direction; }
    int direction() const { return m_direction; }
    void setOuterWidth(int twips) override;
    void setOuterHeight(int twips) override;
    int outerHeight() const override { return m_height; }
    double clientWidth() const override { return m_width; }
    double clientHeight() const override { return m_height; }
    void setLeft(int twips) override;
    void setTop(int twips) override;
    void setCaption(const QString& text, std::uint32_t colour) override;
    void setMessage(const QString& text, std::uint32_t colour, bool link) override;
    void setBackColor(std::uint32_t colour) override;
    void setLogo(const QImage& picture) override;
    void setBackground(const QImage& picture) override;
    void setClosePictures(const QImage& up, const QImage& down) override;
    void setProgressBarVisible(bool visible) override;
    void setProgressBarTag(const QString& tag) override { m_barTag = tag; }
    void setProgressBarValue(int value) override;
    void resizeControls(int msgHeight, int msgWidth) override;
    void alignHolder() override;
    bool isShown() const override { return m_shown; }
    void showNoActivate() override;
    void showTopMost() override;
    void repaintNow() override;
    void moveTo(int left, int top, int width, int height) override;
    void hideWindow() override;
    void closeWindow() override;
    bool dragged() const override { return m_dragged; }
    std::int64_t handle() const override;
    QRect screenRect() const override;
    bool setTranslucency(int opacity) override;
    void dispose() override;

    // Starts the window system's own interactive move; from now on the popup stays
    // where the user puts it.
    void dragWindow();

    // For tests and the layout: the current layout (twips) and the parts.
    const PopupLayout& layout() const { return m_layout; }
    QWidget* holder() const;
    QLabel* messageLabel() const;
    QProgressBar* progressBar() const { return m_bar; }
    bool closeButtonPressed() const;
    double twipsPerPixelX() const { return m_tppX; }
    double twipsPerPixelY() const { return m_tppY; }
    int pxX(double twips) const;
    int pxY(double twips) const;
    QRect pxRect(const QRectF& twips) const;

    // What the window reports, also to its listener.
signals:
    void clicked();
    void closeGracefullyRequested();
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PopupHolder;
    friend class PopupMessageLabel;
    void raiseClick();
    void raiseCloseGracefully();
    void applyGeometry();
    void placeHolder();
    // Manual move where the window system offers no interactive move of its own.
    bool manualDragActive() const { return m_manualDrag; }
    void manualDragTo(const QPoint& globalPos);
    void endManualDrag() { m_manualDrag = false; }

    double m_tppX;
    double m_tppY;
    PopupViewListener* m_listener = nullptr;
    int m_direction = 0;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_shown = false;
    bool m_docked = false;
    bool m_dragged = false;
    bool m_closingRaised = false;
    bool m_manualDrag = false;
    QPoint m_dragOffset;
    QString m_barTag = QStringLiteral("False");
    QColor m_backColour;
    PopupLayout m_layout;
    QRectF m_holderRect; // twips, in the client area

    PopupHolder* m_holder = nullptr;
    PopupMessageLabel* m_message = nullptr;
    QProgressBar* m_bar = nullptr;
    QPointer<QWindow> m_foreignParent;
};
