#pragma once

class BrowserPane;
struct AppServices;

// The windows the picture plays in besides the main window: full screen and the
// mini player (P and a double click on the picture), both back on the channel
// that is selected. One connection to the stream at a time: while one of them
// plays, a channel change goes to that window only.
void wirePlayerWindows(AppServices& s);
// The answers of the player page in `pane` (the player pane's or a window's):
// its track preferences, the sleep button and the outside player.
void watchPlayerAnswers(AppServices& s, BrowserPane* pane);
// P and a double click: from the main window to the mini player and back.
void toggleMiniPlayer(AppServices& s);
// Z and the player page's sleep button: the sleep timer's next step, shown.
void stepSleep(AppServices& s);
