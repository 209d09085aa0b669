#pragma once

struct AppServices;

// The media controls: the window keys, the desktop's (MPRIS), and the screen
// kept on while a picture plays.
void wireMediaControls(AppServices& s);
