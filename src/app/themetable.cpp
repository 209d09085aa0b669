/*
 * Holds the fixed list of colour themes in one function-local static array and gives checked
 * access to it by position. The array is built on the first call to rows() and returned by
 * reference after that. row() turns an absent or out-of-range position into std::nullopt before
 * indexing, so a caller can pass an unset selection straight through.
 */
#include "app/themetable.h"

const std::array<ThemeRow, ThemeTable::rowCount>& ThemeTable::rows()
{
    // The number of rows written here must match rowCount. With more rows the code does not
    // compile; with fewer, std::array silently fills the rest with empty rows.
    static const std::array<ThemeRow, rowCount> table = {{
        {QStringLiteral("Mavi"), 3600, 150, QStringLiteral("C6D3F7"), QStringLiteral("105DDE")},
        {QStringLiteral("Elma"), 1390, 110, QStringLiteral("DEEBC6"), QStringLiteral("7BAE18")},
        {QStringLiteral("Kahve"), 1696, 110, QStringLiteral("EFE7CE"), QStringLiteral("C69A31")},
        {QStringLiteral("Pembe"), 2470, 110, QStringLiteral("FFD7E7"), QStringLiteral("F75DA5")},
        {QStringLiteral("Eflatun"), 2830, 110, QStringLiteral("F7D3F7"), QStringLiteral("C64DD6")},
        {QStringLiteral("Mor"), 2903, 55, QStringLiteral("E7D7EF"), QStringLiteral("9C69AD")},
        {QStringLiteral("Yeşil"), 1080, 110, QStringLiteral("CEEBCE"), QStringLiteral("42B231")},
        {QStringLiteral("Deniz"), 360, 110, QStringLiteral("C6DFE7"), QStringLiteral("08868C")},
        {QStringLiteral("Kavun"), 2100, 150, QStringLiteral("FFDFD6"), QStringLiteral("FF795A")},
        {QStringLiteral("Kızıl"), 2205, 500, QStringLiteral("FFC6C5"), QStringLiteral("FF5154")},
        {QStringLiteral("Ametist"), 3205, 500, QStringLiteral("DEA2FF"), QStringLiteral("8300FF")},
        {QStringLiteral("Sarı"), 1885, 500, QStringLiteral("FFF395"), QStringLiteral("FFD000")},
        {QStringLiteral("Gece Görüşü"), 339, 500, QStringLiteral("53E2F6"),
         QStringLiteral("0093D6")},
        {QStringLiteral("Metalik Gri"), 0, 0, QStringLiteral("DDDDDD"), QStringLiteral("828282")},
    }};
    return table;
}

std::optional<ThemeRow> ThemeTable::row(std::optional<int> position)
{
    // Example: with rowCount 14, position 14 or -1 gives std::nullopt and 13 gives the last row.
    // The cast to std::size_t only happens after the negative check.
    if (!position || *position < 0 || *position >= rowCount)
        return std::nullopt;
    return rows()[static_cast<std::size_t>(*position)];
}
