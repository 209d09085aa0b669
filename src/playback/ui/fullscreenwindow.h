#pragma once

#include "playback/fullscreenview.h"

#include <QWidget>

#include <functional>

class ExternalBrowser;
class QWebEngineProfile;
class WebEnginePane;

// The full-screen player window `FullScreenWindow`: borderless, black, over the whole
// screen, holding one pane at its top left corner that is 20 pixels wider than
// the window so the page's vertical scroll bar lies outside. Escape closes it,
// whichever child has the keyboard focus.
//
// Pass it to FullScreenController through fullScreenFactory(); the controller
// creates one on first use and disposes of it when it closes.
class FullScreenWindow final : public QWidget, public FullScreenView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FullScreenWindow)

public:
    static QString caption() { return QStringLiteral("Full Screen - Zavrek Media Center"); }
    static constexpr int ExtraPaneWidth = 20;

    // `profile` and `browser` must outlive the window. `closed` runs once, when
    // the window is closed (not when it is destroyed unclosed). With an `owner`, the window shares
    // its icon and is destroyed with it.
    FullScreenWindow(QWebEngineProfile* profile, ExternalBrowser* browser,
                     std::function<void()> closed, QWidget* owner = nullptr);
    ~FullScreenWindow() override;

    // The factory for FullScreenController.
    static FullScreenViewFactory factory(QWebEngineProfile* profile, ExternalBrowser* browser,
                                         QWidget* owner);

    BrowserPane* pane() override;
    void showAndFocus() override;
    QObject* lifetimeObject() override { return this; }
    void dispose() override { deleteLater(); }

    WebEnginePane* webPane() const { return m_pane; }
    // Asked when Esc goes down: true while Esc belongs to something else (a
    // channel number being typed), and its release then leaves the window open.
    void setEscapeGuard(std::function<bool()> taken) { m_escapeTaken = std::move(taken); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPane();
    void notifyClosed();

    WebEnginePane* m_pane = nullptr;
    std::function<void()> m_closed;
    std::function<bool()> m_escapeTaken;
    bool m_keepOpenOnRelease = false;
};
