#include "panes/ui/webenginepane.h"

#include "panes/ui/mediascript.h"
#include "panes/ui/panepage.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

// Every pane event, for diagnosing a content server:
// QT_LOGGING_RULES="zavrek.panes.debug=true".
Q_LOGGING_CATEGORY(lcPanes, "zavrek.panes", QtWarningMsg)

namespace {
// Chromium's code for a load cancelled by a newer one. It is not a failure of
// the page: the newer navigation is under way.
constexpr int kErrAborted = -3;
} // namespace

WebEnginePane::WebEnginePane(QWebEngineProfile* profile, ExternalBrowser* browser,
                             QWidget* parentWidget, const QString& name)
    : BrowserPane(nullptr)
{
    m_view = new QWebEngineView(parentWidget);
    m_view->setObjectName(name);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_page = new PanePage(profile, browser, m_view);
    m_view->setPage(m_page);
    setObjectName(name);
    // The pane dies with its view, whoever destroys the view.
    setParent(m_view);

    connect(m_page, &PanePage::pageTitle, this, &BrowserPane::titleChange);
    connect(m_page, &PanePage::pageStatusText, this, &BrowserPane::statusTextChange);
    connect(m_page, &QWebEnginePage::linkHovered, this, &BrowserPane::statusTextChange);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebEnginePane::onLoadingChanged);
    connect(m_page, &PanePage::mediaReport, this, &BrowserPane::mediaReport);

    if (lcPanes().isDebugEnabled()) {
        connect(this, &BrowserPane::titleChange, this, [name](const QString& t) {
            qCDebug(lcPanes).noquote() << name << "TitleChange" << t;
        });
        connect(this, &BrowserPane::statusTextChange, this, [name](const QString& t) {
            qCDebug(lcPanes).noquote() << name << "StatusTextChange" << t;
        });
        connect(this, &BrowserPane::navigateComplete2, this, [name](const QString& u) {
            qCDebug(lcPanes).noquote() << name << "NavigateComplete2" << u;
        });
        connect(this, &BrowserPane::navigateError, this, [name](const QString& u) {
            qCDebug(lcPanes).noquote() << name << "NavigateError" << u;
        });
    }
}

WebEnginePane::~WebEnginePane() = default;

void WebEnginePane::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // The engine shows a server's error answer as a page; to the program a
        // page that came back with an HTTP error is a failed navigation.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
            info.errorCode() >= 400) {
            emit navigateError(info.url().toString());
            break;
        }
        // A desktop browser's status bar empties when a page is done.
        emit statusTextChange(QString());
        emit navigateComplete2(info.url().toString());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.errorCode() == kErrAborted)
            break;
        emit navigateError(info.url().toString());
        break;
    default:
        break;
    }
}

void WebEnginePane::navigate(const QString& url)
{
    if (m_view)
        m_view->setUrl(QUrl(url, QUrl::TolerantMode));
}

void WebEnginePane::refresh()
{
    if (m_view)
        m_view->reload();
}

void WebEnginePane::goBack()
{
    if (m_view)
        m_view->back();
}

QString WebEnginePane::locationUrl() const
{
    return m_view ? m_view->url().toString() : QString();
}

QString WebEnginePane::normaliseLineBreaks(QString html)
{
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"),
                                       QRegularExpression::CaseInsensitiveOption);
    return html.replace(br, QStringLiteral("<BR>"));
}

void WebEnginePane::readBodyHtml(BodyCallback done)
{
    if (!m_view) {
        done(std::nullopt);
        return;
    }
    QPointer<WebEnginePane> self(this);
    m_page->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : null"),
                          QWebEngineScript::ApplicationWorld, [self, done](const QVariant& result) {
                              if (!self || result.userType() != QMetaType::QString) {
                                  done(std::nullopt);
                                  return;
                              }
                              done(normaliseLineBreaks(result.toString()));
                          });
}

void WebEnginePane::setVisible(bool visible)
{
    if (m_view)
        m_view->setVisible(visible);
}

bool WebEnginePane::isVisible() const
{
    return m_view && !m_view->isHidden();
}

void WebEnginePane::zOrder()
{
    if (m_view)
        m_view->raise();
}

QRect WebEnginePane::geometry() const
{
    return m_view ? m_view->geometry() : QRect();
}

void WebEnginePane::setGeometry(const QRect& rect)
{
    if (m_view)
        m_view->setGeometry(rect);
}

void WebEnginePane::setScrollBarsShown(bool shown)
{
    if (m_view)
        m_view->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
}

void WebEnginePane::runMediaScript(const QString& source)
{
    if (m_view)
        m_page->runJavaScript(source, MediaScript::worldId());
}
