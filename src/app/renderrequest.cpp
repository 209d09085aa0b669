/*
 * Resolves the render request: the command-line text wins when it is non-empty, otherwise the
 * conf's render key is used, and source records which of the two was parsed.
 */
#include "app/renderrequest.h"

#include "base/serverbases.h"

RenderRequest RenderRequest::resolve(const QString& commandLine, const QString& conf)
{
    RenderRequest result;
    result.text = commandLine;
    result.source = QStringLiteral("--render");
    if (result.text.isEmpty()) {
        result.text = ServerConfig::confValue(conf, RenderPath::confKey());
        result.source = QStringLiteral("zavrek.conf render=");
    }
    result.request = RenderPath::parseRequest(result.text);
    return result;
}
