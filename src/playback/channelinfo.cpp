/*
 * Builds a ChannelInfo from the menu page's answer. Anything but a found describe answer with an
 * id gives the default record, and each text, number and time is bounded.
 */
#include "playback/channelinfo.h"

#include <QJsonValue>

ChannelInfo ChannelInfo::fromAnswer(const QJsonObject& answer)
{
    ChannelInfo info;
    if (answer.value(QLatin1String("op")).toString() != QLatin1String("describe") ||
        !answer.value(QLatin1String("found")).toBool())
        return info;
    // Names and titles come from lists anyone writes: bounded, so that a
    // banner stays a banner.
    auto text = [&](const char* key, int limit) {
        return answer.value(QLatin1String(key)).toString().left(limit);
    };
    auto time = [&](const char* key) {
        const double ms = answer.value(QLatin1String(key)).toDouble();
        // Missing times read as 0, and times outside (0, 1e15) also become 0, the value for "not
        // known".
        return ms > 0 && ms < 1e15 ? qint64(ms) : qint64(0);
    };
    info.id = text("id", 512);
    // Without an id the whole record is dropped, not just its id.
    if (info.id.isEmpty())
        return {};
    const double number = answer.value(QLatin1String("number")).toDouble();
    // Fractions are cut off, so 12.7 becomes 12; out-of-range or missing numbers give 0.
    info.number = number >= 1 && number <= 999999 ? int(number) : 0;
    info.name = text("name", 200);
    info.list = text("list", 200);
    info.logo = text("logo", 2048);
    info.now = text("now", 300);
    info.next = text("next", 300);
    info.nowStart = time("nowStart");
    info.nowEnd = time("nowEnd");
    return info;
}
