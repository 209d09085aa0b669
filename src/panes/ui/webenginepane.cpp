#include "panes/ui/webenginepane.h"

#include "panes/ui/panepage.h"

#include <QRegularExpression>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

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
}

WebEnginePane::~WebEnginePane() = default;

void WebEnginePane::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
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
    m_page->runJavaScript(
        QStringLiteral("document.body ? document.body.innerHTML : null"),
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
