#pragma once

#include "playback/fullscreenview.h"

#include <QString>
#include <QWidget>

#include <functional>

class ExternalBrowser;
class QLabel;
class QSlider;
class QToolButton;
class QWebEngineProfile;
class WebEnginePane;

// The mini player: a small, resizable window that stays on top with nothing but
// the picture; the channel's name, play/pause, the volume and the way back to
// the main window show while the pointer is over it. It keeps its place and size
// in a file of the program folder. It is a FullScreenView: the logic that empties
// the small player while the picture plays elsewhere is the full screen's.
class MiniPlayerWindow final : public QWidget, public FullScreenView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MiniPlayerWindow)

public:
    struct Controls
    {
        std::function<QString()> name;
        std::function<void()> playPause;
        std::function<double()> volume;
        std::function<void(double)> setVolume;
        // The controls are named in the program's language: Turkish, else English.
        bool turkish = true;
    };

    // `geometryFile` keeps the place and size; `closed` runs once when the window closes.
    MiniPlayerWindow(QWebEngineProfile* profile, ExternalBrowser* browser, QString geometryFile,
                     Controls controls, std::function<void()> closed);
    ~MiniPlayerWindow() override;

    BrowserPane* pane() override;
    void showAndFocus() override;
    QObject* lifetimeObject() override { return this; }
    void dispose() override { deleteLater(); }

    WebEnginePane* webPane() const { return m_pane; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void layoutChildren();
    void saveGeometryFile();
    void showBar(bool shown);

    WebEnginePane* m_pane = nullptr;
    QWidget* m_bar = nullptr;
    QLabel* m_name = nullptr;
    QToolButton* m_playPause = nullptr;
    QSlider* m_volume = nullptr;
    QToolButton* m_back = nullptr;
    QString m_geometryFile;
    Controls m_controls;
    std::function<void()> m_closed;
};
