#include "panes/ui/webenginepane.h"

#include "panes/ui/mediascript.h"
#include "panes/ui/panepage.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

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
    : BrowserPane(nullptr), m_browser(browser)
{
    m_view = new QWebEngineView(parentWidget);
    m_view->setObjectName(name);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    setObjectName(name);
    // The pane dies with its view, whoever destroys the view.
    setParent(m_view);
    // The page gets the user's clicks through a child widget of the view, made
    // when the first page shows: watch the view for it.
    m_view->installEventFilter(this);
    for (QObject* child : m_view->children())
        if (child->isWidgetType())
            child->installEventFilter(this);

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
    if (profile)
        attach(profile);
    else
        m_view->hide(); // shown without a page, the view would make one of its own
}

void WebEnginePane::attach(QWebEngineProfile* profile)
{
    if (m_page || !m_view || !profile)
        return;
    m_page = new PanePage(profile, m_browser, m_view);
    m_view->setPage(m_page);
    connect(m_page, &PanePage::pageTitle, this, &BrowserPane::titleChange);
    connect(m_page, &PanePage::pageStatusText, this, &BrowserPane::statusTextChange);
    connect(m_page, &QWebEnginePage::linkHovered, this, &BrowserPane::statusTextChange);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebEnginePane::onLoadingChanged);
    connect(m_page, &PanePage::mediaReport, this, &BrowserPane::mediaReport);
    if (m_scrollBarsShown)
        setScrollBarsShown(*m_scrollBarsShown);
    m_view->setVisible(m_shown.value_or(true));
    if (m_waiting.isValid()) {
        const QUrl target = std::exchange(m_waiting, QUrl());
        navigate(target.toString(QUrl::FullyEncoded));
    }
}

WebEnginePane::~WebEnginePane() = default;

bool WebEnginePane::takeUserGesture()
{
    return m_gestures.take();
}

bool WebEnginePane::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (watched == m_view && child->isWidgetType())
            child->installEventFilter(this);
        break;
    }
    case QEvent::MouseButtonPress:
        if (m_page)
            m_page->userClicked();
        break;
    case QEvent::MouseButtonRelease:
        // A button of the page acts on the release.
        if (m_page && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_gestures.record();
        break;
    case QEvent::KeyPress: {
        // What presses the focused button of a page.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_page && !key->isAutoRepeat() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
             key->key() == Qt::Key_Space))
            m_gestures.record();
        break;
    }
    default:
        break;
    }
    return BrowserPane::eventFilter(watched, event);
}

void WebEnginePane::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // A gesture belongs to the document the user saw: the next one cannot use it.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        m_gestures.forget();
    // The navigation the program asked for has started; once it has ended one way
    // or another, a refresh reloads what it brought.
    if (m_pending.isValid()) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            // The engine starts navigations in the order they were asked for.
            m_pendingStarted = true;
        } else if (m_pendingStarted && info.errorCode() != kErrAborted) {
            m_pending = QUrl();
            m_pendingStarted = false;
        }
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // The engine shows a server's error answer as a page; to the program a
        // page that came back with an HTTP error is a failed navigation.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
            info.errorCode() >= 400) {
            emit navigateError(info.url().toString(QUrl::FullyEncoded), true);
            break;
        }
        // A desktop browser's status bar empties when a page is done.
        emit statusTextChange(QString());
        emit navigateComplete2(info.url().toString(QUrl::FullyEncoded));
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.errorCode() == kErrAborted)
            break;
        emit navigateError(info.url().toString(QUrl::FullyEncoded),
                           info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain);
        break;
    default:
        break;
    }
}

void WebEnginePane::navigate(const QString& url)
{
    if (!m_view)
        return;
    const QUrl target(url, QUrl::TolerantMode);
    if (!m_page) {
        m_waiting = target; // the last one asked for, once the engine is there
        return;
    }
    m_pending = target;
    m_pendingStarted = false;
    m_pendingSince.start();
    m_view->setUrl(target);
}

void WebEnginePane::refresh()
{
    // Before the engine is there, the waiting navigation fetches afresh anyway.
    if (!m_page)
        return;
    // "Navigate, then refresh": the engine's reload would cancel the navigation
    // that is still under way and load the old page again (or nothing, after a
    // blank one). The navigation under way fetches its page afresh anyway. A
    // navigation that never started is not waited for long.
    if (m_pending.isValid() && m_pendingSince.elapsed() < PendingLimitMs)
        return;
    m_pending = QUrl();
    m_view->reload();
}

void WebEnginePane::goBack()
{
    if (m_page)
        m_view->back();
}

QString WebEnginePane::locationUrl() const
{
    // Encoded, as the page asked for it: a decoded blank or letter would no longer
    // be an address anyone can open.
    if (!m_view)
        return {};
    return (m_page ? m_view->url() : m_waiting).toString(QUrl::FullyEncoded);
}

QString WebEnginePane::normaliseLineBreaks(QString html)
{
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"),
                                       QRegularExpression::CaseInsensitiveOption);
    return html.replace(br, QStringLiteral("<BR>"));
}

void WebEnginePane::readBodyHtml(BodyCallback done)
{
    if (!m_page) {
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
    m_shown = visible;
    if (m_view && m_page)
        m_view->setVisible(visible);
}

bool WebEnginePane::isVisible() const
{
    if (!m_view)
        return false;
    return m_page ? !m_view->isHidden() : m_shown.value_or(true);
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
    m_scrollBarsShown = shown;
    if (m_page)
        m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
}

void WebEnginePane::runMediaScript(const QString& source)
{
    if (m_page)
        m_page->runJavaScript(source, MediaScript::worldId());
}
