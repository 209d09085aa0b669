#pragma once

struct AppServices;

// The key table at work: the player's keys in every window that plays (the main
// window's now; the others as they open), the main window's own keys as its
// shortcuts, and what each action does.
void wireKeys(AppServices& s);
