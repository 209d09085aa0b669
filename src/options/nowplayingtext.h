#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The copy-data record that carries a now-playing text to a messenger window.
// `data` holds the UTF-16 little-endian code units of the text, terminator
// included, so `byteCount` == data.size().
struct NowPlayingRecord
{
    std::uint32_t id = 0;
    std::uint32_t byteCount = 0;
    QByteArray data;
};

// The pieces of a now-playing text, as a messenger reads them back.
struct NowPlayingFields
{
    QString enable;
    QString format;
    QString first;
    QString second;
    QString third;
    QString fourth;

    // The messenger shows the line for any flag other than "0".
    bool isPublishing() const { return enable != QLatin1String("0"); }
};

// The messenger's now-playing wire format. Values travel unescaped; the
// separator is the two characters backslash and zero, not a NUL.
class NowPlayingText
{
public:
    static constexpr std::uint32_t kRecordId = 1351;

    // Builds the text: "\0Music\0", |enable|, "\0", format, "\0", first, "\0",
    // second, "\0", third, "\0", fourth, "\0" and one NUL character.
    static QString build(const QString& first, const QString& second, const QString& third,
                         const QString& fourth, const QString& format, std::int16_t enable);

    // The record for a built text: id 1351, byte length with the NUL, the bytes.
    static NowPlayingRecord record(const QString& text);

    // Reads a record the way a messenger does. A "\0" pair inside a value cannot
    // be told from a separator; the extra pieces are given to the second value,
    // the only one that carries outside text (the programme's caption).
    static std::optional<NowPlayingFields> parse(const NowPlayingRecord& record);
};
