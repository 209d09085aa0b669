#pragma once

#include <QString>

#include <cstdint>

// Values of the 16-bit enable flag.
inline constexpr std::int16_t kNowPlayingEnable = -1;
inline constexpr std::int16_t kNowPlayingDisable = 0;

// What a now-playing line says. The format places the values by number: {0} is
// `first`, {1} `second`, {2} `third`, {3} `fourth`.
struct NowPlaying
{
    QString first;
    QString second;
    QString third;
    QString fourth;
    QString format;
    std::int16_t enable = kNowPlayingDisable; // non-zero shows the line, 0 clears it

    // The program's own lines: "Zavrek  - " and the programme's caption, or none.
    static NowPlaying programme(const QString& caption)
    {
        NowPlaying line = cleared();
        line.second = caption;
        line.format = QStringLiteral("{0} - {1}");
        line.enable = kNowPlayingEnable;
        return line;
    }
    static NowPlaying cleared()
    {
        NowPlaying line;
        line.first = QStringLiteral("Zavrek ");
        return line;
    }
    // The programme's line when the user lets the program name it (the setting
    // "showNowPlaying" is "1"), else the clearing one.
    static NowPlaying forSetting(const QString& showNowPlaying, const QString& caption)
    {
        return showNowPlaying == QLatin1String("1") ? programme(caption) : cleared();
    }
};
