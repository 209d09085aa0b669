#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zavrek::server {

// Endless sample channels made from short files, so they behave like real live
// streams without encoding anything: an HLS channel whose playlist slides over a
// loop of segments, a radio that sends an MP3 file over and over at its bit rate,
// as an Icecast server would, and a raw MPEG-TS channel sent the same way, as IPTV
// servers send their ".ts" addresses.
//
// In the data folder, a name with ".live" before its extension for which no file
// exists stands for the endless form of the file without it:
//   media/canli/live.m3u8 -> sliding window over media/canli/loop.m3u8
//   media/ritim.live.mp3  -> media/ritim.mp3, looped and paced
//   media/haber.live.ts   -> media/haber.ts, looped and paced
namespace livestream {

struct Segment
{
    QString uri;
    qint64 durationMs = 0;
};

// The segments of a VOD media playlist (#EXTINF durations, relative addresses).
// Empty when it lists none or a duration is missing or not positive.
QList<Segment> loopSegments(const QString& vodPlaylist);

// The live media playlist at `nowMs` (milliseconds since any fixed start): the
// `window` segments completed last, the loop played end to end forever. The media
// sequence counts every segment since the start; each return to the loop's first
// segment is a discontinuity (its timestamps start over), counted by the
// discontinuity sequence. No #EXT-X-ENDLIST.
QString slidingWindow(const QList<Segment>& loop, qint64 nowMs, int window = 4);

// The relative path of the file a ".live" name stands for: "a/live.m3u8" gives
// "a/loop.m3u8", "a/b.live.mp3" gives "a/b.mp3", "a/b.live.ts" gives "a/b.ts";
// empty for any other name.
QString loopSourceOf(const QString& relativePath);

// Bytes per second of an MP3 stream, from the first MPEG audio frame header after
// any ID3v2 tag; 0 when none is found. Also sets `firstFrame` to its offset.
int mp3ByteRate(const QByteArray& head, qsizetype* firstFrame = nullptr);

// Bytes per second of an MPEG transport stream: the bytes between the first and
// the last packet carrying a clock reference (PCR) of one programme, over the time
// between those references. 0 when the data holds fewer than two or they do not
// advance.
int tsByteRate(const QByteArray& data);

// Moves the clock references and the presentation and decoding time stamps in the
// whole transport stream packets of `data` on by `ticks` (90 kHz, modulo 2^33):
// a stream sent again from its start then goes on in time instead of jumping back,
// which players of live streams take for overlapping media and drop.
void shiftTimestamps(char* data, qsizetype size, qint64 ticks);

} // namespace livestream
} // namespace zavrek::server
