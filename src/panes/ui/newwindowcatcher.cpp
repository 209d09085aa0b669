/*
 * Takes the first main-frame navigation of a window a page opened, hands its address to the
 * external browser when it is openable, then deletes itself; every navigation is refused, so
 * nothing loads.
 */
#include "panes/ui/newwindowcatcher.h"

#include "panes/externalbrowser.h"

#include <QTimer>

NewWindowCatcher::NewWindowCatcher(QWebEngineProfile* profile, ExternalBrowser* browser,
                                   QObject* parent)
    : QWebEnginePage(profile, parent), m_browser(browser)
{
    // A page that opens a window and never navigates it leaves nothing behind.
    QTimer::singleShot(10000, this, &QObject::deleteLater);
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame || m_done)
        return false;
    // Any further requests that arrive before deletion are ignored.
    m_done = true;
    const QString address = url.toString(QUrl::FullyEncoded);
    if (m_browser && ExternalBrowser::isOpenable(address))
        m_browser->open(address);
    deleteLater();
    return false;
}
