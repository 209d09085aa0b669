#pragma once

#include "base/mediareport.h"

#include <QElapsedTimer>
#include <QWebEnginePage>

class ExternalBrowser;
class QWebEngineNewWindowRequest;

// A pane's page: turns the status/title reports of the injected scripts into
// signals, and hands a page that wants a new window to the user's own browser,
// but only in answer to a click in this pane.
class PanePage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanePage)

public:
    // How long after a click in the pane a page may still open a window (the
    // engine's own limit for what counts as the user's doing).
    static constexpr int ClickAnswerMs = 5000;
    // A second window asked for within this time of the first is not opened.
    static constexpr int RepeatGapMs = 1000;

    PanePage(QWebEngineProfile* profile, ExternalBrowser* browser, QObject* parent = nullptr);

    // The user pressed a mouse button in this pane.
    void userClicked();

signals:
    void pageStatusText(const QString& text);
    void pageTitle(const QString& text);
    // A well-formed report of the media-control script, read once here for every
    // listener.
    void mediaReport(const MediaReport& report);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);

    ExternalBrowser* m_browser;
    QElapsedTimer m_lastClick;
    QElapsedTimer m_lastOpened;
};
