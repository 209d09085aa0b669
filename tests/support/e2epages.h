#pragma once

// Helpers of the end-to-end tests, which run the whole program on the real web
// engine (they link the widget layer; this header is not part of the support
// library's own code).

#include "panes/ui/webenginepane.h"
#include "playback/ui/fullscreenwindow.h"
#include "support/menuready.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDebug>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <optional>

// The value of `script` in the page, run in `world`: by default the page's own,
// what the page sees. Invalid when the page did not answer in time.
inline QVariant runJs(QWebEnginePage* page, const QString& script, int timeoutMs = 10000,
                      quint32 world = QWebEngineScript::MainWorld)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, world, [&](const QVariant& v) {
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
inline QVariant runJs(QWebEngineView& view, const QString& script)
{
    return runJs(view.page(), script);
}

// Whether a page the server answers with an error status counts as loaded.
enum class ErrorStatus
{
    Fails,
    Loads
};

// Loads `url` into the view and lets events run until the load has finished: true
// when it finished in time and succeeded, or, with ErrorStatus::Loads, left a
// complete document whatever status the server answered (what the user sees).
inline bool loadPage(QWebEngineView& view, const QString& url, int timeoutMs,
                     ErrorStatus errorStatus = ErrorStatus::Fails)
{
    QSignalSpy done(&view, &QWebEngineView::loadFinished);
    view.load(QUrl(url));
    if (!done.wait(timeoutMs))
        return false;
    if (errorStatus == ErrorStatus::Loads)
        return runJs(view, QStringLiteral("document.readyState")).toString() ==
               QLatin1String("complete");
    return done.first().first().toBool();
}

// Lets events run until the pane's audio or video element has played a little of
// its stream. When it does not, the log says which address the program asked for
// and what the pane really shows, so that a failure seen once on a busy machine
// tells its cause.
inline bool waitForPlaying(WebEnginePane* pane, int timeoutMs)
{
    const bool played = waitFor(
        [&] {
            return runJs(pane, QStringLiteral("(function(){var m=document.querySelector("
                                              "'video,audio');return m?m.currentTime:0;})()"))
                       .toDouble() > 0.2;
        },
        timeoutMs);
    if (!played) {
        qWarning().noquote() << "not playing; asked for" << pane->locationUrl() << "showing"
                             << runJs(pane, QStringLiteral(
                                                "(function(){var m=document.querySelector("
                                                "'video,audio');return JSON.stringify({page:"
                                                "location.href,title:document.title,media:m?{src:"
                                                "m.currentSrc,ready:m.readyState,network:"
                                                "m.networkState,paused:m.paused,time:m."
                                                "currentTime,error:m.error&&m.error.code}:null,"
                                                "text:(document.body?document.body.innerText:'')"
                                                ".slice(0,300)});})()"))
                                    .toString();
    }
    return played;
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
