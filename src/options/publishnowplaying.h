#pragma once

#include "base/nowplaying.h"

class MessengerWindows;

// Tells every messenger window what is playing, or clears the line. Reports
// nothing; with no messenger window it returns at once.
void publishNowPlaying(MessengerWindows& windows, const NowPlaying& line);
