/*
 * Builds the endless sample channels. loopSegments parses a VOD playlist into segments, and
 * slidingWindow turns them and a clock into a live HLS playlist. loopSourceOf maps a ".live" name
 * to the file it loops. The byte-rate helpers read MP3 frame headers or transport stream clock
 * references, so a looped file can be sent at its own pace. shiftTimestamps rewrites PCR, PTS and
 * DTS in place, so each repeat of a transport stream carries later times than the one before. The
 * functions share no state.
 */
#include "content/livestream.h"

#include <QRegularExpression>

#include <QStringList>
#include <algorithm>

namespace zavrek::server::livestream {

QList<Segment> loopSegments(const QString& vodPlaylist)
{
    QList<Segment> segments;
    qint64 pending = -1;
    // CRLF, CR and LF files all split into the same lines.
    const auto lines = vodPlaylist.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF:"))) {
            bool ok = false;
            // "#EXTINF:9.5,Title" gives "9.5,Title" after the tag and "9.5" before the first
            // comma.
            const double seconds = line.mid(8).section(u',', 0, 0).toDouble(&ok);
            // A duration outside (0, 60] seconds rejects the whole playlist, not just that
            // segment.
            if (!ok || seconds <= 0 || seconds > 60)
                return {};
            // Rounds to milliseconds: 9.5 s gives 9500 and 3.0004 s gives 3000.
            pending = qint64(seconds * 1000 + 0.5);
            continue;
        }
        if (line.startsWith(u'#'))
            continue;
        // A URI with no duration before it, or one that is absolute, rooted or holds "..", rejects
        // the playlist. Every segment stays inside the playlist's folder.
        if (pending <= 0 || line.contains(QLatin1String("://")) || line.startsWith(u'/') ||
            line.contains(QLatin1String("..")))
            return {};
        segments << Segment{line, pending};
        pending = -1;
    }
    return segments;
}

QString slidingWindow(const QList<Segment>& loop, qint64 nowMs, int window)
{
    if (loop.isEmpty() || window < 1)
        return {};
    qint64 loopMs = 0;
    qint64 longest = 0;
    for (const auto& s : loop) {
        loopMs += s.durationMs;
        longest = std::max(longest, s.durationMs);
    }
    const qint64 count = loop.size();
    // The segment being "recorded" now; the ones before it are complete.
    const qint64 cycle = nowMs / loopMs;
    // With durations 4000 and 6000 (loopMs 10000) and nowMs 23000, cycle is 2 and into is 3000,
    // which falls in segment 0. The segment count so far is then 4 and the last complete one is 3.
    qint64 into = nowMs % loopMs;
    qint64 index = 0;
    while (into >= loop[index].durationMs) {
        into -= loop[index].durationMs;
        ++index;
    }
    const qint64 current = cycle * count + index;
    // At the very start fewer segments are complete; keep at least one.
    const qint64 last = std::max<qint64>(current - 1, 0);
    // With window 4 and last 3, first is 0. At nowMs 1000, current is 0 and last stays 0, so the
    // playlist is never empty.
    const qint64 first = std::max<qint64>(last - window + 1, 0);

    QString out = QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:%1\n"
                                 "#EXT-X-MEDIA-SEQUENCE:%2\n#EXT-X-DISCONTINUITY-SEQUENCE:%3\n")
                      .arg((longest + 999) / 1000)
                      .arg(first)
                      .arg(first / count);
    for (qint64 sn = first; sn <= last; ++sn) {
        const auto& seg = loop[int(sn % count)];
        // Each later segment that starts the loop again gets a discontinuity tag. The first listed
        // one is already counted by the discontinuity sequence.
        if (sn != first && sn % count == 0)
            out += QLatin1String("#EXT-X-DISCONTINUITY\n");
        out += QStringLiteral("#EXTINF:%1,\n%2\n")
                   .arg(QString::number(double(seg.durationMs) / 1000.0, 'f', 3), seg.uri);
    }
    return out;
}

QString loopSourceOf(const QString& relativePath)
{
    const auto slash = relativePath.lastIndexOf(u'/');
    // dir keeps its trailing slash. With no slash, slash is -1 and the name is the whole path.
    const QString dir = slash >= 0 ? relativePath.left(slash + 1) : QString();
    const QString name = relativePath.mid(slash + 1);
    if (name == QLatin1String("live.m3u8"))
        return dir + QStringLiteral("loop.m3u8");
    static const QStringList endless = {QStringLiteral(".live.mp3"), QStringLiteral(".live.ts")};
    for (const auto& suffix : endless) {
        if (name.size() > suffix.size() && name.endsWith(suffix))
            return dir + name.left(name.size() - suffix.size()) + suffix.mid(5);
    }
    return {};
}

int mp3ByteRate(const QByteArray& head, qsizetype* firstFrame)
{
    qsizetype at = 0;
    if (head.startsWith("ID3") && head.size() >= 10) {
        // Syncsafe size: 7 bits per byte.
        const auto b = [&](int i) { return qsizetype(uchar(head[i]) & 0x7f); };
        // Tag header of 10 bytes plus its syncsafe size: bytes 00 00 02 01 give 257, so the frame
        // search starts at 267.
        at = 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
    }
    struct Frame
    {
        int kbps = 0;
        qsizetype length = 0;
    };
    // A Layer III frame header at `i`: its bit rate and length in bytes.
    const auto frameAt = [&](qsizetype i) -> Frame {
        if (i < 0 || i + 4 > head.size())
            return {};
        const uchar a = uchar(head[i]), b = uchar(head[i + 1]), c = uchar(head[i + 2]);
        // A frame starts with 11 set sync bits.
        if (a != 0xFF || (b & 0xE0) != 0xE0)
            return {};
        const int version = (b >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (b >> 1) & 3;   // 1: Layer III
        // Version value 1 is reserved, and only Layer III is read.
        if (version == 1 || layer != 1)
            return {};
        // Kilobits per second by MPEG version (1, 2/2.5); samples per second.
        static const int v1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                   112, 128, 160, 192, 224, 256, 320, 0};
        static const int v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
        static const int rates[4][3] = {
            {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
        // The bit rate index is the top four bits of the third byte. Indexes 0 and 15 map to 0 and
        // are rejected below.
        const int kbps = (version == 3 ? v1 : v2)[c >> 4];
        const int rateIndex = (c >> 2) & 3;
        if (kbps == 0 || rateIndex == 3)
            return {};
        const int padding = (c >> 1) & 1;
        const int perFrame = version == 3 ? 144000 : 72000;
        // For 128 kbps at 44100 Hz in MPEG-1: 144000 × 128 / 44100 gives 417, plus the padding
        // bit.
        return {kbps, qsizetype(perFrame) * kbps / rates[version][rateIndex] + padding};
    };
    // Scans byte by byte until a valid header appears. If the tag runs past the data, nothing is
    // scanned and the result is 0.
    for (; at + 4 <= head.size(); ++at) {
        Frame frame = frameAt(at);
        if (frame.kbps == 0)
            continue;
        // An encoder's "Xing"/"Info" frame holds no sound but the file's length; a
        // stream that begins with it looks to a player like a file of that length
        // instead of a station that never ends. The stream starts after it.
        const QByteArray side = head.mid(at + 4, 40);
        if (side.contains("Xing") || side.contains("Info")) {
            const Frame next = frameAt(at + frame.length);
            // The Xing/Info frame is skipped only when a valid header follows right at its end;
            // otherwise pacing starts at it.
            if (next.kbps != 0) {
                at += frame.length;
                frame = next;
            }
        }
        if (firstFrame)
            *firstFrame = at;
        // 128 kbps gives 16000 bytes per second.
        return frame.kbps * 1000 / 8;
    }
    return 0;
}

int tsByteRate(const QByteArray& data)
{
    constexpr qsizetype packet = 188;
    // Packets are taken from the first 0x47 byte, every 188 bytes after it.
    qsizetype at = data.indexOf('\x47');
    int pid = -1;
    qsizetype firstAt = -1, lastAt = -1;
    qint64 firstPcr = 0, lastPcr = 0;
    for (; at >= 0 && at + packet <= data.size(); at += packet) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        if (p[0] != 0x47)
            return 0; // lost the packet boundaries: not a transport stream
        const bool adaptation = (p[3] & 0x20) != 0;
        // Adaptation field of at least 7 bytes with the PCR flag set.
        if (!adaptation || p[4] < 7 || (p[5] & 0x10) == 0)
            continue;
        const int thisPid = ((p[1] & 0x1f) << 8) | p[2];
        // The first PID seen carrying a PCR is the one timed, and PCRs of other PIDs are ignored.
        if (pid < 0)
            pid = thisPid;
        if (thisPid != pid)
            continue;
        // 33-bit base at 90 kHz; the 9-bit extension is finer than needed here.
        const qint64 base = (qint64(p[6]) << 25) | (qint64(p[7]) << 17) | (qint64(p[8]) << 9) |
                            (qint64(p[9]) << 1) | (p[10] >> 7);
        if (firstAt < 0) {
            firstAt = at;
            firstPcr = base;
        }
        lastAt = at;
        lastPcr = base;
    }
    const qint64 ticks = lastPcr - firstPcr;
    if (firstAt < 0 || ticks <= 0)
        return 0;
    // 1,880,000 bytes between PCRs 90000 ticks apart (one second) gives 1,880,000 bytes per
    // second, capped at 2^30.
    return int(std::min<qint64>(qint64(lastAt - firstAt) * 90000 / ticks, 1 << 30));
}

namespace {

// Keeps 33 bits, so shifted clocks wrap modulo 2^33.
constexpr qint64 clockMask = (qint64(1) << 33) - 1;

// A PES time stamp: 33 bits in five bytes, with marker bits between.
void shiftStamp(uchar* b, qint64 ticks)
{
    qint64 t = (qint64((b[0] >> 1) & 7) << 30) | (qint64(b[1]) << 22) | (qint64(b[2] >> 1) << 15) |
               (qint64(b[3]) << 7) | (b[4] >> 1);
    t = (t + ticks) & clockMask;
    // 0xf1 keeps the prefix bits and the marker bit of the first byte, and bits 32 to 30 of the
    // stamp go into bits 3 to 1.
    b[0] = uchar((b[0] & 0xf1) | ((t >> 29) & 0x0e));
    b[1] = uchar(t >> 22);
    b[2] = uchar(((t >> 14) & 0xfe) | 1);
    b[3] = uchar(t >> 7);
    b[4] = uchar(((t << 1) & 0xfe) | 1);
}

} // namespace

void shiftTimestamps(char* data, qsizetype size, qint64 ticks)
{
    constexpr qsizetype packet = 188;
    for (qsizetype at = 0; at + packet <= size; at += packet) {
        auto* p = reinterpret_cast<uchar*>(data + at);
        // Stops at the first packet that does not begin with 0x47, leaving the rest unchanged.
        if (p[0] != 0x47)
            return;
        qsizetype payload = 4;
        if (p[3] & 0x20) {
            const int length = p[4];
            if (length >= 7 && (p[5] & 0x10)) {
                qint64 base = (qint64(p[6]) << 25) | (qint64(p[7]) << 17) | (qint64(p[8]) << 9) |
                              (qint64(p[9]) << 1) | (p[10] >> 7);
                base = (base + ticks) & clockMask;
                p[6] = uchar(base >> 25);
                p[7] = uchar(base >> 17);
                p[8] = uchar(base >> 9);
                p[9] = uchar(base >> 1);
                // The low seven bits of this byte are kept; only the base's lowest bit goes into
                // its top bit.
                p[10] = uchar((p[10] & 0x7f) | ((base & 1) << 7));
            }
            // The payload follows the 4-byte header, the length byte and the adaptation field
            // itself.
            payload = 5 + length;
        }
        // The start of a PES packet with the optional header (not the stream types
        // that have none), holding a PTS or a PTS and a DTS.
        if (!(p[3] & 0x10) || !(p[1] & 0x40) || payload + 19 > packet)
            continue;
        uchar* pes = p + payload;
        if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
            continue;
        const uchar id = pes[3];
        // Stream ids whose PES packets carry no optional header are skipped, as is any header
        // whose first two bits are not 10.
        if (id == 0xbc || id == 0xbe || id == 0xbf || id == 0xf0 || id == 0xf1 || id == 0xff ||
            id == 0xf2 || id == 0xf8 || (pes[6] & 0xc0) != 0x80)
            continue;
        // The flags are 2 for a PTS alone and 3 for a PTS and a DTS. The PTS sits at byte 9 and
        // the DTS at byte 14.
        const int flags = pes[7] >> 6;
        if (flags & 2)
            shiftStamp(pes + 9, ticks);
        if (flags == 3)
            shiftStamp(pes + 14, ticks);
    }
}

} // namespace zavrek::server::livestream
