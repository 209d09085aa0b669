#pragma once

#include <QByteArray>
#include <QList>

// A made-up MPEG transport stream: `packets` packets of 188 bytes on `pid`, of
// which those at the indexes in `pcrAt` carry a clock reference (90 kHz base)
// of `pcrStep` ticks times their index.
inline QByteArray transportStream(int packets, const QList<int>& pcrAt, qint64 pcrStep,
                                  int pid = 0x100)
{
    QByteArray out;
    for (int i = 0; i < packets; ++i) {
        QByteArray p(188, '\xff');
        p[0] = '\x47';
        p[1] = char((pid >> 8) & 0x1f);
        p[2] = char(pid & 0xff);
        p[3] = char(0x10 | (i & 0x0f)); // payload only, continuity counter
        if (pcrAt.contains(i)) {
            const qint64 base = qint64(i) * pcrStep;
            p[3] = char(0x30 | (i & 0x0f)); // adaptation field and payload
            p[4] = 7;
            p[5] = 0x10; // PCR flag
            p[6] = char(base >> 25);
            p[7] = char(base >> 17);
            p[8] = char(base >> 9);
            p[9] = char(base >> 1);
            p[10] = char(((base & 1) << 7) | 0x7e);
            p[11] = 0;
        }
        out += p;
    }
    return out;
}

// A PES time stamp as five bytes (prefix `prefix`, 2 for a lone PTS, 3 or 1 with a DTS).
inline QByteArray pesStamp(int prefix, qint64 t)
{
    QByteArray b(5, 0);
    b[0] = char((prefix << 4) | ((t >> 29) & 0x0e) | 1);
    b[1] = char(t >> 22);
    b[2] = char(((t >> 14) & 0xfe) | 1);
    b[3] = char(t >> 7);
    b[4] = char(((t << 1) & 0xfe) | 1);
    return b;
}

// One packet starting a video PES packet with a PTS and a DTS, and a PCR.
inline QByteArray pesPacket(qint64 pcr, qint64 pts, qint64 dts)
{
    QByteArray p = transportStream(1, {0}, 0);
    p[1] = char(p[1] | 0x40); // payload unit start
    p[6] = char(pcr >> 25);
    p[7] = char(pcr >> 17);
    p[8] = char(pcr >> 9);
    p[9] = char(pcr >> 1);
    p[10] = char(((pcr & 1) << 7) | 0x7e);
    const QByteArray pes =
        QByteArray::fromHex("000001e0000080c00a") + pesStamp(3, pts) + pesStamp(1, dts);
    p.replace(12, pes.size(), pes);
    return p;
}

// The 33-bit values of a pesPacket(): PCR base, PTS, DTS.
inline QList<qint64> pesPacketStamps(const QByteArray& p)
{
    const auto u = [&](int i) { return qint64(uchar(p[i])); };
    const auto stamp = [&](int i) {
        return (((u(i) >> 1) & 7) << 30) | (u(i + 1) << 22) | ((u(i + 2) >> 1) << 15) |
               (u(i + 3) << 7) | (u(i + 4) >> 1);
    };
    return {(u(6) << 25) | (u(7) << 17) | (u(8) << 9) | (u(9) << 1) | (u(10) >> 7), stamp(21),
            stamp(26)};
}
