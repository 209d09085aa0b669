#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace zavrek::server::convert {

// What an elementary stream of an MPEG transport stream carries, as far as the
// player's decision goes: what the web engine decodes itself, and what it needs
// converted.
enum class Codec
{
    Unknown,
    H264,
    Hevc,
    Mpeg2Video,
    Mpeg1Video,
    Mpeg4Video,
    Aac,
    AacLatm,
    Mp2,
    Mp3,
    Ac3,
    Eac3,
    Dts,
    TrueHd,
    Other
};

struct ElementaryStream
{
    int pid = 0;
    int streamType = 0;
    Codec codec = Codec::Unknown;

    bool isVideo() const;
    bool isAudio() const;
    friend bool operator==(const ElementaryStream&, const ElementaryStream&) = default;
};

// The name a viewer knows a codec by ("HEVC (H.265)").
QString codecName(Codec codec);

// Reads a transport stream as it arrives, in pieces of any size, and finds the
// first programme's streams in its tables (PAT, then that programme's PMT). The
// stream's own headers are what counts: a provider's content type or address
// may say anything. It keeps reading after the first table, so a stream whose
// codecs change midway is noticed by the next version of the table.
class StreamProbe
{
public:
    enum class State
    {
        // Still looking: not enough bytes yet.
        Searching,
        // A programme table was read; streams() holds it.
        Found,
        // Not a transport stream: no packet sync where one must be.
        NotTransportStream,
    };

    void feed(QByteArrayView data);

    State state() const { return m_state; }
    // The streams of the last programme table read, in its order.
    const QList<ElementaryStream>& streams() const { return m_streams; }
    // How many different tables were read: above 1, the codecs changed midway.
    int tableVersions() const { return m_tables; }
    qint64 bytesSeen() const { return m_bytes; }

    // Everything a whole buffer shows (for tests, tools and the fuzz target).
    static StreamProbe of(QByteArrayView data);

private:
    void packet(const uchar* p);
    void section(int pid, const QByteArray& section);
    void pat(const QByteArray& section);
    void pmt(const QByteArray& section);

    State m_state = State::Searching;
    QByteArray m_carry;
    // A table may span packets: the part read so far, per table pid.
    int m_sectionPid = -1;
    QByteArray m_sectionData;
    int m_pmtPid = -1;
    QList<ElementaryStream> m_streams;
    int m_tables = 0;
    qint64 m_bytes = 0;
    qint64 m_unsynced = 0;
    // Whether the packet before was accepted: a packet is then taken on its own sync
    // byte, and only a search for the stream's start looks at the next packet's,
    // waiting for it to arrive, so that the answer never depends on how the bytes
    // were cut into pieces.
    bool m_synced = false;
};

} // namespace zavrek::server::convert
