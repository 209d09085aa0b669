#pragma once

struct AppServices;

// The desktop's media controls (MPRIS) and the screen kept on while a picture
// plays.
void wireMediaControls(AppServices& s);
