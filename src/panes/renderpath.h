#pragma once

#include <QString>

#include <optional>

// How the panes are drawn. With OpenGL drawn in software (virtual machines, remote
// desktops, older office machines), the web engine's GPU compositing and Qt Quick's
// OpenGL scene graph cost several times what software compositing does: every
// frame of one pane would recompose the whole window through the software
// rasteriser. A real GPU keeps the accelerated path.
class RenderPath
{
public:
    enum class Kind
    {
        Software,
        Gpu,
    };
    // What the user asked for on the command line or in zavrek.conf.
    enum class Request
    {
        Automatic,
        Software,
        Gpu,
    };
    struct Choice
    {
        Kind kind = Kind::Software;
        // One line for the log: why this path.
        QString reason;
    };

    static QString confKey() { return QStringLiteral("render"); }

    // "software", "gpu", "auto" or nothing (case and blanks do not matter); any
    // other text gives std::nullopt.
    static std::optional<Request> parseRequest(const QString& text);

    // The GL_RENDERER string of a driver that rasterises on the processor.
    static bool isSoftwareRenderer(const QString& renderer);

    // `renderer` is the GL_RENDERER string of a throwaway context, std::nullopt
    // when no OpenGL context could be made at all.
    static Choice choose(Request request, const std::optional<QString>& renderer);

    static QString name(Kind kind);
};
