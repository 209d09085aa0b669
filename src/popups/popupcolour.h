#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

// Colours as the popup properties carry them: 0x00BBGGRR for a plain colour, or a
// system colour index in the low bits with the top bit set, taken from the palette.
namespace popupcolour {

QColor toQColor(std::uint32_t colour, const QPalette& palette);

constexpr std::uint32_t WindowBackground = 0x80000005u;
constexpr std::uint32_t WindowText = 0x80000008u;
constexpr std::uint32_t ButtonFace = 0x8000000Fu;

} // namespace popupcolour
