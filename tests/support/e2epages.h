#pragma once

// Helpers of the end-to-end tests, which run the whole program on the real web
// engine (they link the widget layer; this header is not part of the support
// library's own code).

#include "panes/ui/fullscreenwindow.h"
#include "panes/ui/webenginepane.h"

#include <QApplication>

#include <QDeadlineTimer>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>

// Lets events run until `done` holds or the time is up; the last answer of `done`.
// `done` is asked once per turn and never again after a yes: a condition about a
// page can change its answer between two calls (a navigation commits, and a
// script that ran in the old document runs in the new one).
inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
}

// The value of `script` in the page (its own world: what the page sees).
inline QVariant runJs(QWebEnginePage* page, const QString& script, int timeoutMs = 10000)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    waitFor([&] { return done; }, timeoutMs);
    return result;
}
inline QVariant runJs(WebEnginePane* pane, const QString& script)
{
    return runJs(pane->view()->page(), script);
}

// What a reader sees: the invisible joiners the server puts into category words
// do not count.
inline QString visible(QString text)
{
    for (QChar c : {QChar(0x200B), QChar(0x200C), QChar(0x200D), QChar(0x2060)})
        text.remove(c);
    return text;
}

// The full-screen window while it is shown.
inline FullScreenWindow* fullScreenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FullScreenWindow*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Clicks the channel `id` in the menu page, as the user would; false when the
// page has no such channel.
inline bool clickChannel(WebEnginePane* menu, const QString& id)
{
    const QString script =
        QStringLiteral("(function(){var b=document.querySelector('.ch[data-id=\"%1\"]');"
                       "if(!b)return false;b.click();return true;})()")
            .arg(id);
    return runJs(menu, script).toBool();
}
