#pragma once

#include <QWebEnginePage>

class ExternalBrowser;

// Stands in for a window a page asked to open: it learns the address of the first
// navigation, gives it to the external browser and goes away without loading it.
class NewWindowCatcher final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewWindowCatcher)

public:
    NewWindowCatcher(QWebEngineProfile* profile, ExternalBrowser* browser, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    ExternalBrowser* m_browser;
    bool m_done = false;
};
