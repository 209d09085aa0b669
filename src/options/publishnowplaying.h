#pragma once

#include <QString>

#include <cstdint>

class MessengerWindows;

// Values of the 16-bit enable flag.
inline constexpr std::int16_t kNowPlayingEnable = -1;
inline constexpr std::int16_t kNowPlayingDisable = 0;

// Tells every messenger window what is playing (enable non-zero) or clears the
// line (enable 0). Note the argument order: first, third, second, fourth. Reports
// nothing; with no messenger window it returns at once.
void publishNowPlaying(MessengerWindows& windows, const QString& first, const QString& third,
                       const QString& second, const QString& fourth, const QString& format,
                       std::int16_t enable);
