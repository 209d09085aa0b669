#pragma once

#include "playback/externalplayer.h"

// The first of mpv, VLC and Celluloid found on the PATH, started apart from the
// program (it keeps playing when the program ends), with its arguments handed
// over as data, never through a shell, and only for an address that
// ExternalPlayer::isHandable() allows.
class DesktopExternalPlayer final : public ExternalPlayer
{
public:
    bool open(const Request& request) override;
};
