#include "options/nowplayingtext.h"

#include <QStringList>

#include <cstdlib>

namespace {

const QString kSeparator = QStringLiteral("\\0");
const QString kCategory = QStringLiteral("\\0Music\\0");

} // namespace

QString NowPlayingText::build(const QString& first, const QString& second, const QString& third,
                              const QString& fourth, const QString& format, std::int16_t enable)
{
    // int arithmetic so that the flag of -32768 has a magnitude too.
    const int magnitude = std::abs(static_cast<int>(enable));
    QString text = kCategory;
    text += QString::number(magnitude);
    for (const QString* piece : {&format, &first, &second, &third, &fourth}) {
        text += kSeparator;
        text += *piece;
    }
    text += kSeparator;
    text += QChar(u'\0');
    return text;
}

NowPlayingRecord NowPlayingText::record(const QString& text)
{
    NowPlayingRecord r;
    r.id = kRecordId;
    r.data.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        r.data.append(static_cast<char>(unit & 0xff));
        r.data.append(static_cast<char>(unit >> 8));
    }
    r.byteCount = static_cast<std::uint32_t>(r.data.size());
    return r;
}

std::optional<NowPlayingFields> NowPlayingText::parse(const NowPlayingRecord& record)
{
    if (record.id != kRecordId ||
        record.byteCount != static_cast<std::uint32_t>(record.data.size()) ||
        record.data.size() % 2 != 0)
        return std::nullopt;

    QString text;
    text.reserve(record.data.size() / 2);
    for (qsizetype i = 0; i + 1 < record.data.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(record.data[i]);
        const auto hi = static_cast<unsigned char>(record.data[i + 1]);
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }

    const QString tail = kSeparator + QChar(u'\0');
    if (!text.startsWith(kCategory) || !text.endsWith(tail))
        return std::nullopt;
    text = text.mid(kCategory.size(), text.size() - kCategory.size() - tail.size());

    const QStringList parts = text.split(kSeparator);
    if (parts.size() < 6)
        return std::nullopt;
    NowPlayingFields f;
    f.enable = parts[0];
    f.format = parts[1];
    f.first = parts[2];
    f.second = parts.mid(3, parts.size() - 5).join(kSeparator);
    f.third = parts[parts.size() - 2];
    f.fourth = parts[parts.size() - 1];
    return f;
}
