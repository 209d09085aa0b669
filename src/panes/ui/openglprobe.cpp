/*
 * Creates a throwaway offscreen surface and OpenGL context to read the renderer name; failing to
 * create or bind either yields nullopt.
 */
#include "panes/ui/openglprobe.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

std::optional<QString> OpenGlProbe::rendererString()
{
    QOffscreenSurface surface;
    surface.create();
    if (!surface.isValid())
        return std::nullopt;
    QOpenGLContext context;
    if (!context.create())
        return std::nullopt;
    if (!context.makeCurrent(&surface))
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // A driver returning null gives an empty string, not nullopt.
    const QString renderer = text ? QString::fromUtf8(text) : QString();
    context.doneCurrent();
    return renderer;
}
