#pragma once

struct AppServices;

// The page protocol of the main window's panes: their fallbacks (the offline
// page), menu titles and playback, the media element that plays, the outside
// player and the ticker.
void wirePanes(AppServices& s);
