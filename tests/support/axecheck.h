#pragma once

// axe-core's WCAG 2.1 A and AA rules, run inside a page of the real web engine:
// what a screen reader and a keyboard user meet is what the engine built, styles
// and scripts applied, so the check runs there and not on the served markup.
// Header only, like e2epages.h: it needs the web engine, which the support
// library's own code does not link.

#include "support/e2epages.h"
#include "support/waitfor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <optional>

struct AxeFinding
{
    QString rule;   // e.g. "color-contrast"
    QString impact; // "minor", "moderate", "serious" or "critical"
    QString help;
    // One line per element: its selector and the start of its markup.
    QStringList nodes;
};

// The axe-core that npm installed into the source tree (package.json).
inline QString axeScriptPath()
{
    return QStringLiteral(ZAVREK_SOURCE_DIR "/node_modules/axe-core/axe.min.js");
}

// A script world of the check's own, so axe neither sees nor disturbs the page's
// globals or the program's isolated scripts.
inline constexpr quint32 kAxeWorld = QWebEngineScript::UserWorld + 17;

// The WCAG 2.1 A and AA violations axe finds in the page's current document, of
// the impacts listed (serious and critical by default). Empty optional when axe
// could not run: its file is missing, the page did not answer in time, or axe
// failed; `why` says which.
inline std::optional<QList<AxeFinding>>
axeViolations(QWebEnginePage* page, QString* why = nullptr,
              const QStringList& impacts = {QStringLiteral("serious"), QStringLiteral("critical")},
              int timeoutMs = 60000)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return std::optional<QList<AxeFinding>>{};
    };
    // Half a megabyte of script, read once for all the pages a test checks.
    static const QString source = [] {
        QFile file(axeScriptPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    if (source.isEmpty())
        return fail(QStringLiteral("axe-core missing at %1: run npm install").arg(axeScriptPath()));

    if (runJs(page, source + QStringLiteral("\n;typeof axe"), timeoutMs, kAxeWorld).toString() !=
        QLatin1String("object"))
        return fail(QStringLiteral("axe-core did not load into the page"));

    // axe answers through a callback; the result waits in the check's world.
    const QString start = QStringLiteral(
        "window.zavrekAxe=null;"
        "axe.run(document,{runOnly:{type:'tag',values:['wcag2a','wcag2aa','wcag21a','wcag21aa']},"
        "resultTypes:['violations']},function(err,r){"
        "window.zavrekAxe=err?JSON.stringify({error:String(err)}):JSON.stringify({violations:"
        "r.violations.map(function(v){return {id:v.id,impact:v.impact||'',help:v.help,"
        "nodes:v.nodes.map(function(n){return String(n.target)+'  '+String(n.html).slice(0,160);})"
        "};})});});true");
    if (!runJs(page, start, timeoutMs, kAxeWorld).toBool())
        return fail(QStringLiteral("axe-core did not start"));

    QString text;
    const bool answered = waitFor(
        [&] {
            text = runJs(page, QStringLiteral("window.zavrekAxe||''"), 5000, kAxeWorld).toString();
            return !text.isEmpty();
        },
        timeoutMs);
    if (!answered)
        return fail(QStringLiteral("axe-core gave no result"));
    const QJsonObject result = QJsonDocument::fromJson(text.toUtf8()).object();
    if (result.contains(QLatin1String("error")))
        return fail(QStringLiteral("axe-core failed: ") +
                    result.value(QLatin1String("error")).toString());

    QList<AxeFinding> out;
    for (const auto& v : result.value(QLatin1String("violations")).toArray()) {
        const QJsonObject o = v.toObject();
        AxeFinding f;
        f.rule = o.value(QLatin1String("id")).toString();
        f.impact = o.value(QLatin1String("impact")).toString();
        f.help = o.value(QLatin1String("help")).toString();
        for (const auto& n : o.value(QLatin1String("nodes")).toArray())
            f.nodes << n.toString();
        if (impacts.contains(f.impact))
            out << f;
    }
    return out;
}

// The findings as a readable failure message.
inline QString axeReport(const QList<AxeFinding>& findings)
{
    QStringList lines;
    for (const auto& f : findings) {
        lines << QStringLiteral("%1 (%2): %3").arg(f.rule, f.impact, f.help);
        for (const auto& n : f.nodes.mid(0, 5))
            lines << QStringLiteral("    ") + n;
    }
    return lines.join(u'\n');
}
