#include "convert/conversionplan.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace zavrek::server::convert {

namespace {

bool engineDecodesAudio(Codec c)
{
    return c == Codec::Aac || c == Codec::Mp2 || c == Codec::Mp3;
}

QString streamSelector(const ElementaryStream& es)
{
    // By the stream's own id: the first video and audio of the programme, never a
    // second language or a stream another programme carries.
    return QStringLiteral("0:i:0x%1").arg(es.pid, 0, 16);
}

} // namespace

ConversionPlan ConversionPlan::of(const QList<ElementaryStream>& streams)
{
    ConversionPlan plan;
    for (const auto& es : streams) {
        if (plan.video == Step::None && es.isVideo()) {
            plan.videoStream = es;
            plan.video = es.codec == Codec::H264 ? Step::Copy : Step::Convert;
        } else if (plan.audio == Step::None && es.isAudio()) {
            plan.audioStream = es;
            plan.audio = engineDecodesAudio(es.codec) ? Step::Copy : Step::Convert;
        }
    }
    return plan;
}

bool ConversionPlan::mustKeepUp() const
{
    return video == Step::Convert && videoStream.codec == Codec::Hevc;
}

QString ConversionPlan::hardestCodec() const
{
    if (video == Step::Convert)
        return codecName(videoStream.codec);
    if (audio == Step::Convert)
        return codecName(audioStream.codec);
    return QString();
}

QStringList ConversionPlan::arguments(const ConversionLimits& limits) const
{
    const int threads = std::max(1, int(std::ceil(limits.cores)));
    QStringList a = {
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-nostats"), QStringLiteral("-progress"), QStringLiteral("pipe:2"),
        // Live input: what arrives is decoded at once, broken packets
        // are dropped instead of ending the stream.
        QStringLiteral("-fflags"), QStringLiteral("+genpts+discardcorrupt+nobuffer"),
        QStringLiteral("-probesize"), QStringLiteral("1000000"), QStringLiteral("-analyzeduration"),
        QStringLiteral("1500000"), QStringLiteral("-threads"), QString::number(threads),
        // Its standard input and nothing else: whatever the stream
        // names, the helper opens no address and no file.
        QStringLiteral("-protocol_whitelist"), QStringLiteral("pipe"), QStringLiteral("-f"),
        QStringLiteral("mpegts"), QStringLiteral("-i"), QStringLiteral("pipe:0")};
    if (video != Step::None)
        a << QStringLiteral("-map") << streamSelector(videoStream);
    if (audio != Step::None)
        a << QStringLiteral("-map") << streamSelector(audioStream);
    if (video == Step::Copy) {
        a << QStringLiteral("-c:v") << QStringLiteral("copy");
    } else if (video == Step::Convert) {
        // Deinterlaced where the frames say they are interlaced (SD broadcasts),
        // at most 720 lines (a conversion must keep up on one core), 8-bit 4:2:0
        // as the engine's decoder wants it. HEVC costs most of the core in
        // decoding alone: the fastest preset that still looks right.
        const bool heavy = videoStream.codec == Codec::Hevc;
        a << QStringLiteral("-vf")
          << QStringLiteral("yadif=deint=interlaced,scale='min(1280,iw)':-2,format=yuv420p")
          << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
          << (heavy ? QStringLiteral("superfast") : QStringLiteral("veryfast"))
          << QStringLiteral("-tune") << QStringLiteral("zerolatency") << QStringLiteral("-crf")
          << QStringLiteral("23") << QStringLiteral("-maxrate") << QStringLiteral("4M")
          << QStringLiteral("-bufsize") << QStringLiteral("8M") << QStringLiteral("-g")
          << QStringLiteral("50") << QStringLiteral("-threads") << QString::number(threads);
    }
    if (audio == Step::Copy) {
        a << QStringLiteral("-c:a") << QStringLiteral("copy");
    } else if (audio == Step::Convert) {
        a << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
          << QStringLiteral("128k") << QStringLiteral("-ac") << QStringLiteral("2");
    }
    // Sent as it is made: a live viewer waits for nothing.
    a << QStringLiteral("-f") << QStringLiteral("mpegts") << QStringLiteral("-muxdelay")
      << QStringLiteral("0") << QStringLiteral("-muxpreload") << QStringLiteral("0")
      << QStringLiteral("-flush_packets") << QStringLiteral("1") << QStringLiteral("pipe:1");
    return a;
}

QStringList remuxArguments()
{
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-nostats"),
            QStringLiteral("-protocol_whitelist"),
            QStringLiteral("pipe"),
            QStringLiteral("-f"),
            QStringLiteral("mp4"),
            QStringLiteral("-i"),
            QStringLiteral("pipe:0"),
            QStringLiteral("-map"),
            QStringLiteral("0:v?"),
            QStringLiteral("-map"),
            QStringLiteral("0:a?"),
            QStringLiteral("-c"),
            QStringLiteral("copy"),
            QStringLiteral("-f"),
            QStringLiteral("mpegts"),
            QStringLiteral("-muxdelay"),
            QStringLiteral("0"),
            QStringLiteral("-muxpreload"),
            QStringLiteral("0"),
            QStringLiteral("-flush_packets"),
            QStringLiteral("1"),
            QStringLiteral("pipe:1")};
}

} // namespace zavrek::server::convert
