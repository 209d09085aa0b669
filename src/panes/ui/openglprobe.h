#pragma once

#include <QString>

#include <optional>

namespace OpenGlProbe {
// The GL_RENDERER string of a throwaway OpenGL context on the running platform,
// std::nullopt when no context can be made. Needs the application object.
std::optional<QString> rendererString();
} // namespace OpenGlProbe
