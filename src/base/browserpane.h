#pragma once

#include "base/mediareport.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

// One embedded web view. The program drives a pane with these operations and
// learns about its pages only through its signals; every logic class works
// against this interface so that tests can run it against a fake pane.
class BrowserPane : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserPane)

public:
    using BodyCallback = std::function<void(std::optional<QString>)>;

    explicit BrowserPane(QObject* parent = nullptr) : QObject(parent) {}
    ~BrowserPane() override = default;

    // Starts loading and returns at once; the signals follow later.
    virtual void navigate(const QString& url) = 0;
    virtual void navigate2(const QString& url) { navigate(url); }
    virtual void refresh() = 0;
    virtual void goBack() = 0;
    virtual QString locationUrl() const = 0;

    // The current page's body markup, read asynchronously. Line-break tags come
    // back written "<BR>"; std::nullopt when there is no document to read.
    virtual void readBodyHtml(BodyCallback done) = 0;

    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Brings the pane in front of its siblings.
    virtual void zOrder() = 0;
    virtual QRect geometry() const = 0;
    virtual void setGeometry(const QRect& rect) = 0;

    // Runs `source` in the world of the media-control script, a world of its own
    // that the page's scripts can neither see nor change. Its result is not
    // returned: the script answers through mediaReport. Nothing happens when the
    // pane has no page or no such script.
    virtual void runMediaScript(const QString& source) { Q_UNUSED(source); }

    // Whether the user clicked, or pressed Enter or Space, in this pane moments
    // ago, in a gesture no earlier call has taken. Only the program's own input
    // events count: nothing a page's script does makes one.
    virtual bool takeUserGesture() { return false; }

signals:
    void titleChange(const QString& text);
    void statusTextChange(const QString& text);
    void navigateComplete2(const QString& url);
    // `serverAnswered`: the server was reached and answered with an error status;
    // false when it could not be reached at all (no connection, no such host).
    void navigateError(const QString& url, bool serverAnswered = false);
    // A report of the media-control script about the page's media element, its
    // focused text field or an answer of the page, read once by the pane; a
    // malformed one is not passed on.
    void mediaReport(const MediaReport& report);
};
