#include "panes/ui/panepage.h"

#include "panes/ui/mediascript.h"
#include "panes/ui/webengineenvironment.h"

#include "panes/externalbrowser.h"

#include <QColor>
#include <QLoggingCategory>
#include <QWebEngineNewWindowRequest>

Q_DECLARE_LOGGING_CATEGORY(lcPanes)

namespace {
// Must match the prefix of the injected status script.
const QString kStatusPrefix = QStringLiteral("\u0001zavrek\u0001");
const QColor kBlankColour(8, 14, 30);
} // namespace

PanePage::PanePage(QWebEngineProfile* profile, ExternalBrowser* browser, QObject* parent)
    : QWebEnginePage(profile, parent), m_browser(browser)
{
    // An empty pane blends into the skin instead of glaring white; real pages get
    // the white a browser gives a page that sets no background of its own.
    setBackgroundColor(kBlankColour);
    // Decided when a load has ended: a navigation that fails, or an attempt to
    // reach a server that is down, does not flash white in the meantime.
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        const QUrl shown = url();
        const bool blank =
            !ok || shown.isEmpty() || shown.toString() == QLatin1String("about:blank");
        setBackgroundColor(blank ? kBlankColour : QColor(Qt::white));
    });
    connect(this, &QWebEnginePage::newWindowRequested, this, &PanePage::onNewWindowRequested);
}

void PanePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                        const QString&)
{
    if (const QString& media = MediaScript::reportPrefix(); message.startsWith(media)) {
        if (const auto report = MediaReport::parse(message.mid(media.size())))
            emit mediaReport(*report);
        else
            qCWarning(lcPanes).noquote() << "malformed media report:" << message.left(200);
        return;
    }
    // Titles come only with the prefix that the page's scripts cannot know.
    const QString& titlePrefix = WebEngineEnvironment::titlePrefix();
    if (message.startsWith(titlePrefix)) {
        emit pageTitle(message.mid(titlePrefix.size()));
        return;
    }
    if (message.size() > kStatusPrefix.size() && message.startsWith(kStatusPrefix) &&
        message.at(kStatusPrefix.size()) == QLatin1Char('s'))
        emit pageStatusText(message.mid(kStatusPrefix.size() + 1));
}

void PanePage::userClicked()
{
    m_lastClick.start();
}

void PanePage::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // Nothing is opened inside the program; at most the user's browser opens,
    // and only when the user clicked in this very pane just before, once.
    const QString address = request.requestedUrl().toString(QUrl::FullyEncoded);
    const bool clicked = request.isUserInitiated() && m_lastClick.isValid() &&
                         m_lastClick.elapsed() <= ClickAnswerMs;
    const bool repeated = m_lastOpened.isValid() && m_lastOpened.elapsed() < RepeatGapMs;
    if (!clicked || repeated) {
        qCDebug(lcPanes).noquote() << "window not opened:" << address
                                   << (clicked ? "(a second one at once)" : "(no click)");
        return;
    }
    if (m_browser && ExternalBrowser::isOpenable(address) && m_browser->open(address))
        m_lastOpened.start();
}
