#include "panes/ui/mediascript.h"

#include <QFile>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

static void initMediaControlResources()
{
    // The resources live in a static library: nothing else would pull them in.
    Q_INIT_RESOURCE(mediacontrol);
}

namespace {
const QString kScriptName = QStringLiteral("zavrek-media-control");
} // namespace

quint32 MediaScript::worldId()
{
    // Past the worlds the engine names (main, application, user); the pane
    // hooks may move to one of those.
    return QWebEngineScript::UserWorld + 11;
}

const QString& MediaScript::reportPrefix()
{
    static const QString prefix = [] {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        QString hex;
        for (quint32 w : words)
            hex += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
        // Control characters and hex only: nothing that needs quoting in the
        // script's string literal.
        return QStringLiteral("\u0002zm") + hex + QStringLiteral("\u0002");
    }();
    return prefix;
}

QString MediaScript::source()
{
    initMediaControlResources();
    QFile file(QStringLiteral(":/panes/mediascript.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    QString prefix = reportPrefix();
    prefix.replace(QChar(0x0002), QStringLiteral("\\u0002"));
    return text.replace(QStringLiteral("@REPORT_PREFIX@"), prefix);
}

void MediaScript::install(QWebEngineProfile* profile)
{
    if (!profile || !profile->scripts()->find(kScriptName).isEmpty())
        return;
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setSourceCode(source());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(worldId());
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
}
