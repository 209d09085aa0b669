#pragma once

struct AppServices;

// Starts the web engine and gives the panes their pages (once). The skinned
// window is painted first: the engine's start takes a few hundred milliseconds,
// which the user then spends looking at the program.
void startEngine(AppServices& s);
