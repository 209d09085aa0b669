#pragma once

#include <QString>

#include <array>
#include <optional>

// One colour theme. The hue turn is in tenths of a degree and the saturation
// factor in hundredths, the units of the two sliders that a theme sets; the
// colours are RRGGBB in capitals, sent to the content server so that its pages
// match the skin.
struct ThemeRow
{
    QString name;   // shown as the arrows' tooltip
    int hue;        // 0..3600
    int saturation; // 0..1000
    QString lightColour;
    QString darkColour;
};

// The fourteen themes, addressed by position from 0. They are made for a skin drawn
// in a blue of hue about 218 degrees: a row's dark colour has about the hue that the
// row's turn gives that blue.
class ThemeTable
{
public:
    static constexpr int rowCount = 14;

    static const std::array<ThemeRow, rowCount>& rows();
    // std::nullopt for a position outside 0..13.
    static std::optional<ThemeRow> row(std::optional<int> position);
};
