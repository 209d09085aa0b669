#pragma once

struct AppServices;

// The skinned window's own controls: the caption buttons, the theme arrows and the
// colour panel, the keyboard's focus ring and names, the skin's colours on what
// the program draws itself, and the desktop's usual keys (quit, full screen).
void wireWindow(AppServices& s);
// Full screen as the window's button does it, while the button is offered.
void goFullScreen(AppServices& s);
