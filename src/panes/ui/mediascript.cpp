#include "panes/ui/mediascript.h"

#include "panes/ui/webengineenvironment.h"

#include <QFile>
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
    static const QString prefix = WebEngineEnvironment::makeSecretPrefix(QStringLiteral("zm"));
    return prefix;
}

QString MediaScript::source()
{
    initMediaControlResources();
    QFile file(QStringLiteral(":/panes/mediascript.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return WebEngineEnvironment::withSecretPrefix(
        QString::fromUtf8(file.readAll()), QStringLiteral("@REPORT_PREFIX@"), reportPrefix());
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
