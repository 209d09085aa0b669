/*
 * Resolves the render request from the command line and the config, probes the OpenGL renderer
 * only for an automatic request, sets the web engine's render path and logs the choice.
 */
#include "app/ui/renderwiring.h"

#include "app/renderrequest.h"
#include "panes/ui/openglprobe.h"
#include "panes/ui/webengineenvironment.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRender, "zavrek.render", QtInfoMsg)

std::optional<RenderPath::Choice> chooseRenderPath(const QString& asked, const QString& conf,
                                                   QString& error)
{
    const RenderRequest request = RenderRequest::resolve(asked, conf);
    // An unreadable request yields an error naming both where it came from and the text it gave.
    if (!request.request) {
        error = QCoreApplication::translate("ZavrekApp", "%1: \"%2\" is not one of software, "
                                                         "gpu, auto")
                    .arg(request.source, request.text);
        return std::nullopt;
    }
    std::optional<QString> renderer;
    if (*request.request == RenderPath::Request::Automatic)
        renderer = OpenGlProbe::rendererString();
    RenderPath::Choice choice = RenderPath::choose(*request.request, renderer);
    // An explicit request records its source in the reason; an automatic one keeps the reason as
    // chosen.
    if (*request.request != RenderPath::Request::Automatic)
        choice.reason += QStringLiteral(" (%1)").arg(request.source);
    WebEngineEnvironment::useRenderPath(choice.kind);
    qCInfo(lcRender).noquote() << "rendering path:" << RenderPath::name(choice.kind) << "-"
                               << choice.reason;
    return choice;
}
