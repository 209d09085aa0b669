#include "panes/ui/panepage.h"

#include "panes/ui/mediascript.h"
#include "panes/ui/newwindowcatcher.h"

#include <QColor>

namespace {
// Must match the prefix of the injected pane script.
const QString kPrefix = QStringLiteral("\u0001zavrek\u0001");
const QColor kBlankColour(8, 14, 30);
} // namespace

PanePage::PanePage(QWebEngineProfile* profile, ExternalBrowser* browser, QObject* parent)
    : QWebEnginePage(profile, parent), m_browser(browser)
{
    // An empty pane blends into the skin instead of glaring white; real pages get
    // the white a browser gives a page that sets no background of its own.
    setBackgroundColor(kBlankColour);
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        const bool blank = url.isEmpty() || url.toString() == QLatin1String("about:blank");
        setBackgroundColor(blank ? kBlankColour : QColor(Qt::white));
    });
}

void PanePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                        const QString&)
{
    if (const QString& media = MediaScript::reportPrefix(); message.startsWith(media)) {
        emit mediaReport(message.mid(media.size()));
        return;
    }
    if (!message.startsWith(kPrefix) || message.size() <= kPrefix.size())
        return;
    const QChar kind = message.at(kPrefix.size());
    const QString text = message.mid(kPrefix.size() + 1);
    if (kind == QLatin1Char('s'))
        emit pageStatusText(text);
    else if (kind == QLatin1Char('t'))
        emit pageTitle(text);
}

QWebEnginePage* PanePage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), m_browser, this);
}
