#pragma once

// Waiting on the real web engine, for the end-to-end tests (they link the
// widget layer; this header is not part of the support library's own code).

#include "panes/ui/webenginepane.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>

// Lets events run until `done` holds or the time is up; the last answer of `done`.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(50);
    return done();
}

// The value of `script` in the pane's page (its own world: what the page sees).
inline QVariant runJs(WebEnginePane* pane, const QString& script)
{
    QVariant result;
    bool done = false;
    pane->view()->page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                        [&](const QVariant& v) {
                                            result = v;
                                            done = true;
                                        });
    waitFor([&] { return done; }, 10000);
    return result;
}
