/*
 * Turns one report string of the media-control script into a MediaReport: the first character
 * picks the kind and the rest is its data. "e" and "s" carry only "0" or "1". "c" and "p" carry a
 * JSON object kept whole as the answer. "m" carries a JSON object read field by field into a
 * MediaState. Any other shape yields std::nullopt, never a partly filled report.
 */
#include "base/mediareport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

// Matching is exact and case-sensitive: "Playing" finds nothing, and parse then rejects the whole
// "m" report.
std::optional<MediaState::Status> MediaReport::statusFromName(const QString& name)
{
    using S = MediaState::Status;
    static const struct
    {
        const char* name;
        S status;
    } names[] = {{"none", S::None},     {"stopped", S::Stopped}, {"playing", S::Playing},
                 {"paused", S::Paused}, {"waiting", S::Waiting}, {"ended", S::Ended},
                 {"error", S::Error}};
    for (const auto& n : names)
        if (name == QLatin1String(n.name))
            return n.status;
    return std::nullopt;
}

std::optional<MediaReport> MediaReport::parse(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    MediaReport report;
    const QChar kind = text.at(0);
    const QString data = text.mid(1);
    // Both flags are set from the one letter, so "s1" gives supported true and editing false, and
    // "e1" the reverse.
    if (kind == QLatin1Char('e') || kind == QLatin1Char('s')) {
        if (data != QLatin1String("0") && data != QLatin1String("1"))
            return std::nullopt;
        const bool on = data == QLatin1String("1");
        report.kind = kind == QLatin1Char('e') ? Kind::Editing : Kind::Support;
        report.editing = kind == QLatin1Char('e') && on;
        report.supported = kind == QLatin1Char('s') && on;
        return report;
    }
    if (kind != QLatin1Char('m') && kind != QLatin1Char('c') && kind != QLatin1Char('p'))
        return std::nullopt;

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (kind != QLatin1Char('m')) {
        report.kind = kind == QLatin1Char('c') ? Kind::ChannelAnswer : Kind::PlayerAnswer;
        report.answer = o;
        return report;
    }
    // A missing or non-text "status" reads as an empty name, which no entry matches.
    const auto status = statusFromName(o.value(QLatin1String("status")).toString());
    if (!status)
        return std::nullopt;
    report.kind = Kind::Media;
    report.media.status = *status;
    // A missing or non-numeric volume reads as 1.0; 1.7 is clamped to 1.0 and -0.2 to 0.
    const double volume = o.value(QLatin1String("volume")).toDouble(1.0);
    report.media.volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    report.media.muted = o.value(QLatin1String("muted")).toBool();
    report.media.live = o.value(QLatin1String("live")).toBool();
    report.media.video = o.value(QLatin1String("video")).toBool();
    // Only the first 64 characters are kept.
    report.media.document = o.value(QLatin1String("doc")).toString().left(64);
    return report;
}
