#pragma once

#include "convert/streamprobe.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zavrek::server::convert {

// How far the helper may go on this machine.
struct ConversionLimits
{
    // The ffmpeg program the helpers run.
    QString ffmpeg = QStringLiteral("ffmpeg");
    // Processor cores one conversion may use. A video whose conversion needs more
    // than 0.9 of them per second of media (HEVC, measured while it runs) is given
    // up as too slow for this machine.
    double cores = 1.0;
};

// What has to change in a stream for the web engine to play it, and nothing
// more: the engine decodes H.264 video and AAC or MPEG audio itself, so those
// are copied as they are; other audio becomes AAC, other video H.264.
struct ConversionPlan
{
    enum class Step
    {
        None,
        Copy,
        Convert
    };

    Step video = Step::None;
    Step audio = Step::None;
    ElementaryStream videoStream;
    ElementaryStream audioStream;

    static ConversionPlan of(const QList<ElementaryStream>& streams);

    // Neither a picture nor a sound the engine could be given.
    bool isEmpty() const { return video == Step::None && audio == Step::None; }
    // Whether anything is converted at all.
    bool converts() const { return video == Step::Convert || audio == Step::Convert; }
    // Video whose decoding alone may outrun this machine: it must show that it
    // keeps up before it is given to the viewer for good.
    bool mustKeepUp() const;
    // The codec a viewer would be told about when it cannot be converted.
    QString hardestCodec() const;

    // The converting helper's arguments: a transport stream on its standard
    // input, an endless transport stream on its standard output, progress on
    // its standard error.
    QStringList arguments(const ConversionLimits& limits) const;
};

// The helper that turns fragmented MP4 (HLS with fMP4 segments) on its standard
// input into one transport stream on its standard output, unchanged otherwise,
// for the probe and the converting helper. Like that one it opens nothing itself.
QStringList remuxArguments();

} // namespace zavrek::server::convert
