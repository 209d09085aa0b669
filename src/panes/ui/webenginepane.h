#pragma once

#include "base/browserpane.h"
#include "panes/usergestures.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include <optional>

class ExternalBrowser;
class PanePage;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

class QWidget;

// A pane on the real web engine. Its view is a child widget of `parentWidget`; the
// pane object lives as long as the view. Made without a profile, the pane waits
// for attach(): the window can show before the engine has started, and what the
// program asked of the pane meanwhile (address, visibility) is applied then.
class WebEnginePane final : public BrowserPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebEnginePane)

public:
    WebEnginePane(QWebEngineProfile* profile, ExternalBrowser* browser, QWidget* parentWidget,
                  const QString& name);
    ~WebEnginePane() override;

    void navigate(const QString& url) override;
    void refresh() override;
    void goBack() override;
    QString locationUrl() const override;
    void readBodyHtml(BodyCallback done) override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void zOrder() override;
    QRect geometry() const override;
    void setGeometry(const QRect& rect) override;
    void runMediaScript(const QString& source) override;
    bool takeUserGesture() override;

    // Gives the pane its page; once only.
    void attach(QWebEngineProfile* profile);
    bool attached() const { return m_page != nullptr; }

    QWebEngineView* view() const { return m_view; }
    // Whether the page may show its scroll bars (the frames cut them off anyway).
    void setScrollBarsShown(bool shown);

    // Chromium's line-break tags come back "<br>"; callers split at "<BR>".
    static QString normaliseLineBreaks(QString html);

    // A refresh right after navigate() leaves the navigation alone for this long
    // at most, should the engine never start it.
    static constexpr int PendingLimitMs = 30000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

    QPointer<QWebEngineView> m_view;
    ExternalBrowser* m_browser = nullptr;
    PanePage* m_page = nullptr;
    // Asked for before the page existed.
    QUrl m_waiting;
    std::optional<bool> m_shown;
    std::optional<bool> m_scrollBarsShown;
    // The navigation the program asked for, until it has ended.
    QUrl m_pending;
    bool m_pendingStarted = false;
    QElapsedTimer m_pendingSince;
    UserGestures m_gestures;
};
