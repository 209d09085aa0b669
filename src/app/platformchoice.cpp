#include "app/platformchoice.h"

namespace PlatformChoice {

QString platformFor(const QProcessEnvironment& env)
{
    if (!env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    if (env.value(QStringLiteral("DISPLAY")).isEmpty())
        return {};
    // Qt itself goes to Wayland when either says so; the session type alone is set by
    // login managers, WAYLAND_DISPLAY alone by nested compositors and some launchers.
    const bool wayland = env.value(QStringLiteral("XDG_SESSION_TYPE"))
                                 .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
                         !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    return wayland ? QStringLiteral("xcb") : QString();
}

QString switchNotice()
{
    return QStringLiteral("Wayland session: running on XWayland (xcb), where popups can sit at "
                          "the lower right and the window can stay on top; set "
                          "QT_QPA_PLATFORM to choose another platform.");
}

} // namespace PlatformChoice
