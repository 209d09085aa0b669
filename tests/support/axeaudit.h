#pragma once

// axe-core, the accessibility rules engine (npm devDependency), run inside the real
// web engine on whatever a page shows now. Header only: it needs the engine, which
// the support library does not link.

#include "support/waitfor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineScript>

// axe-core's script from the source tree's node_modules; empty when it is missing.
inline QString axeSource()
{
    QFile file(QStringLiteral(ZAVREK_SOURCE_DIR "/node_modules/axe-core/axe.min.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The serious and critical WCAG 2.1 A and AA findings on `page`, one line each
// (rule, what it asks, where), or one line saying why the check did not run.
inline QStringList axeSeriousFindings(QWebEnginePage* page, const QString& source,
                                      int timeoutMs = 30000)
{
    // Its own world: the page's scripts cannot break it, and it sees the same DOM.
    const auto world = QWebEngineScript::ApplicationWorld;
    page->runJavaScript(source, world);
    page->runJavaScript(QStringLiteral(R"JS(
(function(){
  window.__axeFindings = null;
  axe.run(document, {
    runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']},
    resultTypes: ['violations']
  }).then(function(r){
    window.__axeFindings = JSON.stringify(r.violations.filter(function(v){
      return v.impact === 'serious' || v.impact === 'critical';
    }).map(function(v){
      return v.id + ' (' + v.impact + '): ' + v.help + ' at ' +
        v.nodes.map(function(n){ return n.target.join(' '); }).join(', ');
    }));
  }, function(e){ window.__axeFindings = JSON.stringify(['axe did not run: ' + e]); });
})();
)JS"),
                        world);
    QString answer;
    const bool done = waitFor(
        [&] {
            bool replied = false;
            page->runJavaScript(QStringLiteral("window.__axeFindings"), world,
                                [&](const QVariant& v) {
                                    answer = v.toString();
                                    replied = true;
                                });
            waitFor([&] { return replied; }, 5000);
            return !answer.isEmpty();
        },
        timeoutMs);
    if (!done)
        return {QStringLiteral("axe gave no answer in time")};
    QStringList findings;
    for (const auto& f : QJsonDocument::fromJson(answer.toUtf8()).array())
        findings << f.toString();
    return findings;
}
