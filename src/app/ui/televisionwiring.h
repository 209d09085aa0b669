#pragma once

struct AppServices;

// Watching like a TV: channel keys and numbers, the banner, the last channel at
// start, the sleep timer and the tracks' language.
void wireTelevision(AppServices& s);
