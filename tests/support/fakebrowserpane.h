#pragma once

#include "base/browserpane.h"

#include <QStringList>

// A pane that records what the program asks of it. Tests raise the pane's events
// with the emit* helpers. `log` holds every operation in order, for example
// "navigate about:blank", "navigate2 http://...", "refresh", "goBack",
// "show", "hide", "zorder".
class FakeBrowserPane final : public BrowserPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeBrowserPane)

public:
    explicit FakeBrowserPane(QString name = {}, QObject* parent = nullptr);

    void navigate(const QString& url) override;
    void navigate2(const QString& url) override;
    void refresh() override;
    void goBack() override;
    QString locationUrl() const override { return m_location; }
    void readBodyHtml(BodyCallback done) override;
    void setVisible(bool visible) override;
    bool isVisible() const override { return m_visible; }
    void zOrder() override;
    QRect geometry() const override { return m_geometry; }
    void setGeometry(const QRect& rect) override { m_geometry = rect; }
    // Logged as "media <source>".
    void runMediaScript(const QString& source) override;

    // Addresses passed to navigate and navigate2, in order.
    QStringList navigations() const;
    QString lastNavigation() const;
    void clearLog() { m_log.clear(); }

    void setLocation(const QString& url) { m_location = url; }
    void setBody(std::optional<QString> body) { m_body = std::move(body); }
    // Makes every later operation fail as a broken component does: the call is
    // logged with a "failed " prefix, has no effect and throws std::runtime_error
    // (reading the body gives nothing).
    void setFailing(bool failing) { m_failing = failing; }

    void emitTitle(const QString& t) { emit titleChange(t); }
    void emitStatus(const QString& s) { emit statusTextChange(s); }
    void emitComplete(const QString& url);
    // A page that could not be reached / a page the server answered with an error.
    void emitError(const QString& url) { emit navigateError(url); }
    // Read as the real pane reads it: a malformed report reaches no listener.
    void emitMediaReport(const QString& report)
    {
        if (const auto parsed = MediaReport::parse(report))
            emit mediaReport(*parsed);
    }
    // Scripts passed to runMediaScript, in order.
    QStringList mediaScripts() const;
    void emitServerError(const QString& url) { emit navigateError(url, true); }

    QString name;
    QStringList m_log;

private:
    void record(const QString& entry);

    QString m_location;
    std::optional<QString> m_body;
    bool m_visible = true;
    bool m_failing = false;
    QRect m_geometry;
};
