#pragma once

#include <QWebEnginePage>

class ExternalBrowser;

// A pane's page: turns the status/title reports of the injected script into
// signals, and hands pages that want a new window to the user's own browser.
class PanePage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanePage)

public:
    PanePage(QWebEngineProfile* profile, ExternalBrowser* browser, QObject* parent = nullptr);

signals:
    void pageStatusText(const QString& text);
    void pageTitle(const QString& text);
    // A report of the media-control script, without its prefix.
    void mediaReport(const QString& report);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    ExternalBrowser* m_browser;
};
