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
