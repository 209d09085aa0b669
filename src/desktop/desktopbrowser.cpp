/*
 * Opens an address that passes isOpenable in the desktop's default browser, after encoding it.
 */
#include "desktop/desktopbrowser.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopBrowser::open(const QString& url)
{
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(QUrl::fromEncoded(encoded(url).toLatin1(), QUrl::StrictMode));
}
