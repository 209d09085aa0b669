/*
 * Decides whether the panes are composited in software or on the GPU. parseRequest turns the
 * configured word into a request. choose honours an explicit Software or Gpu request. Under
 * Automatic it looks at the renderer string of a probe context: no context, or a renderer that
 * rasterises on the processor, gives Software, and anything else gives Gpu. Each Choice carries a
 * log line giving its reason, and name turns a kind back into its lower-case word.
 */
#include "panes/renderpath.h"

#include <QStringList>

std::optional<RenderPath::Request> RenderPath::parseRequest(const QString& text)
{
    const QString word = text.trimmed().toLower();
    // A blank or missing setting counts as automatic, so only an unknown word is rejected.
    if (word.isEmpty() || word == QLatin1String("auto"))
        return Request::Automatic;
    if (word == QLatin1String("software"))
        return Request::Software;
    if (word == QLatin1String("gpu"))
        return Request::Gpu;
    return std::nullopt;
}

bool RenderPath::isSoftwareRenderer(const QString& renderer)
{
    // Mesa's rasterisers (llvmpipe, softpipe, swrast: "Software Rasterizer"),
    // Vulkan-on-CPU (lavapipe), Chromium's and Windows' own, and VMware's virtual
    // adapter, which without 3D pass-through draws on the host's processor.
    static const QStringList software = {
        QStringLiteral("llvmpipe"),
        QStringLiteral("softpipe"),
        QStringLiteral("swrast"),
        QStringLiteral("software rasterizer"),
        QStringLiteral("software renderer"),
        QStringLiteral("svga3d"),
        QStringLiteral("lavapipe"),
        QStringLiteral("swiftshader"),
        QStringLiteral("gdi generic"),
        QStringLiteral("basic render driver"),
    };
    const QString lower = renderer.trimmed().toLower();
    // An empty renderer string is taken for software, since nothing in it shows a real GPU.
    if (lower.isEmpty())
        return true;
    // Substring match on the lower-cased text, so "llvmpipe (LLVM, 256 bits)" matches "llvmpipe".
    for (const QString& word : software)
        if (lower.contains(word))
            return true;
    return false;
}

RenderPath::Choice RenderPath::choose(Request request, const std::optional<QString>& renderer)
{
    switch (request) {
    case Request::Software:
        return {Kind::Software, QStringLiteral("software asked for")};
    case Request::Gpu:
        return {Kind::Gpu, QStringLiteral("GPU asked for")};
    case Request::Automatic:
        break;
    }
    if (!renderer)
        return {Kind::Software, QStringLiteral("no OpenGL context could be made")};
    // Trimmed and quoted for the log, e.g. reason: OpenGL renderer "llvmpipe" draws in software.
    const QString quoted = QLatin1Char('"') + renderer->trimmed() + QLatin1Char('"');
    if (isSoftwareRenderer(*renderer))
        return {Kind::Software, QStringLiteral("OpenGL renderer %1 draws in software").arg(quoted)};
    return {Kind::Gpu, QStringLiteral("OpenGL renderer %1 is hardware").arg(quoted)};
}

QString RenderPath::name(Kind kind)
{
    // Any kind other than Gpu is named "software".
    return kind == Kind::Gpu ? QStringLiteral("gpu") : QStringLiteral("software");
}
