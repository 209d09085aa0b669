#pragma once

#include <QString>

class FullScreenController;
class PlaybackController;

// The windows the picture plays in besides the main window (full screen and the
// mini player) tied to the playback logic: one connection to the stream at a time.
namespace PlayerWindows {

// Both windows come back to the channel that is selected, loaded or not, and
// while either is open the small player is not loaded. The controllers may go
// before `playback`: it then finds neither open.
void tie(PlaybackController& playback, FullScreenController& fullScreen,
         FullScreenController& mini);

// A new selection (a channel's, or anything else the menu sent): the window
// that is open plays the channel.
void follow(const PlaybackController& playback, FullScreenController& fullScreen,
            FullScreenController& mini, const QString& selection);

} // namespace PlayerWindows
