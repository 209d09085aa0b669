#pragma once

#include <QProcessEnvironment>
#include <QString>

// Which Qt platform plugin the program asks for before its application object exists.
// Native Wayland clients cannot place their own windows: popups at the screen's lower
// right, staying on top and moves by the program need X11. So in a Wayland session
// with an X server at hand (XWayland) the program runs on xcb, unless the user chose
// a platform through QT_QPA_PLATFORM.
namespace PlatformChoice {

// "xcb" when the program should switch to XWayland, else empty (Qt decides).
QString platformFor(const QProcessEnvironment& env);

// The line the log gets once when the program switched.
QString switchNotice();

} // namespace PlatformChoice
