#pragma once

// Helpers of the end-to-end tests, which run the whole program on the real web
// engine (they link the widget layer; this header is not part of the support
// library's own code).

#include "panes/ui/fullscreenwindow.h"
#include "panes/ui/webenginepane.h"
#include "support/menuready.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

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

// Lets events run until the pane has answered a read of its body asked for now.
// The page answers its scripts in order, so every read asked for before (the
// announcement poller's, when a load completes) has been answered and handled too.
inline bool waitForEarlierBodyReads(BrowserPane* pane, int timeoutMs = 15000)
{
    const auto answered = std::make_shared<bool>(false);
    pane->readBodyHtml([answered](const std::optional<QString>&) { *answered = true; });
    return waitFor([&] { return *answered; }, timeoutMs);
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

// Lets events run until the menu page shows at least two channels and answers clicks.
inline bool waitForMenu(WebEnginePane* menu, int timeoutMs)
{
    return waitFor(
        [&] { return runJs(menu, QString::fromLatin1(kMenuChannelsReady)).toInt() >= 2; },
        timeoutMs);
}

// Clicks the channel `id` in the menu page, as the user would, once the page
// answers clicks; false when the page has no such channel.
inline bool clickChannel(WebEnginePane* menu, const QString& id)
{
    const QString script =
        QStringLiteral("(function(){if(document.readyState==='loading')return 'wait';"
                       "var b=document.querySelector('.ch[data-id=\"%1\"]');"
                       "if(!b)return 'none';b.click();return 'done';})()")
            .arg(id);
    QString answer;
    waitFor(
        [&] {
            answer = runJs(menu, script).toString();
            return answer != QLatin1String("wait");
        },
        20000);
    return answer == QLatin1String("done");
}
