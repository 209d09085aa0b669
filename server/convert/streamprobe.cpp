/*
 * Reads an MPEG transport stream fed in chunks of any size and finds which elementary streams its
 * first programme carries, and in which codecs. feed finds packet sync and hands each aligned
 * 188-byte packet to packet, which keeps only pid 0 and the map pid the association table named,
 * and joins section bytes across packets. section checks a complete table's header and passes it
 * to pat, which sets the map pid, or to pmt, which sets the stream list. Bytes short of a packet
 * wait in m_carry for the next feed.
 */
#include "convert/streamprobe.h"

namespace zavrek::server::convert {

namespace {

constexpr int packetSize = 188;
// Past this many bytes without a packet sync the input is no transport stream: a
// web page, a playlist or noise that a provider sent under a stream's name.
constexpr qint64 maxUnsynced = 64 * 1024;
// A table bigger than this is not a programme table of a real stream.
constexpr int maxSection = 4096;

// Stream type 0x06 (private data) carries its codec in a descriptor.
Codec fromDescriptors(const uchar* d, int length)
{
    // Walks tag and length pairs; the first descriptor naming a known codec wins, and one running
    // past length ends the walk with Other.
    for (int i = 0; i + 2 <= length;) {
        const int tag = d[i], size = d[i + 1];
        if (i + 2 + size > length)
            break;
        switch (tag) {
        case 0x6a:
            return Codec::Ac3;
        case 0x7a:
            return Codec::Eac3;
        case 0x7b:
            return Codec::Dts;
        case 0x05: // registration
            if (size >= 4) {
                const QByteArray id(reinterpret_cast<const char*>(d + i + 2), 4);
                if (id == "AC-3")
                    return Codec::Ac3;
                if (id == "EAC3")
                    return Codec::Eac3;
                if (id.startsWith("DTS"))
                    return Codec::Dts;
                if (id == "HEVC")
                    return Codec::Hevc;
            }
            break;
        default:
            break;
        }
        i += 2 + size;
    }
    return Codec::Other;
}

// Unlisted stream types are Other, which is neither video nor audio, so ConversionPlan::of passes
// them over.
Codec fromStreamType(int type, const uchar* descriptors, int length)
{
    switch (type) {
    case 0x01:
        return Codec::Mpeg1Video;
    case 0x02:
        return Codec::Mpeg2Video;
    case 0x03:
    case 0x04:
        return Codec::Mp2; // Layer III in the same types is told apart by the decoder
    case 0x0f:
        return Codec::Aac;
    case 0x10:
        return Codec::Mpeg4Video;
    case 0x11:
        return Codec::AacLatm;
    case 0x1b:
        return Codec::H264;
    case 0x24:
        return Codec::Hevc;
    case 0x81:
        return Codec::Ac3;
    case 0x82:
    case 0x85:
    case 0x86:
    case 0x8a:
        return Codec::Dts;
    case 0x83:
        return Codec::TrueHd;
    case 0x84:
    case 0x87:
        return Codec::Eac3;
    case 0x06:
        return fromDescriptors(descriptors, length);
    default:
        return Codec::Other;
    }
}

} // namespace

bool ElementaryStream::isVideo() const
{
    switch (codec) {
    case Codec::H264:
    case Codec::Hevc:
    case Codec::Mpeg2Video:
    case Codec::Mpeg1Video:
    case Codec::Mpeg4Video:
        return true;
    default:
        return false;
    }
}

bool ElementaryStream::isAudio() const
{
    switch (codec) {
    case Codec::Aac:
    case Codec::AacLatm:
    case Codec::Mp2:
    case Codec::Mp3:
    case Codec::Ac3:
    case Codec::Eac3:
    case Codec::Dts:
    case Codec::TrueHd:
        return true;
    default:
        return false;
    }
}

QString codecName(Codec codec)
{
    switch (codec) {
    case Codec::H264:
        return QStringLiteral("H.264");
    case Codec::Hevc:
        return QStringLiteral("HEVC (H.265)");
    case Codec::Mpeg2Video:
        return QStringLiteral("MPEG-2");
    case Codec::Mpeg1Video:
        return QStringLiteral("MPEG-1");
    case Codec::Mpeg4Video:
        return QStringLiteral("MPEG-4 Part 2");
    case Codec::Aac:
        return QStringLiteral("AAC");
    case Codec::AacLatm:
        return QStringLiteral("AAC (LATM)");
    case Codec::Mp2:
        return QStringLiteral("MPEG Audio (MP2)");
    case Codec::Mp3:
        return QStringLiteral("MP3");
    case Codec::Ac3:
        return QStringLiteral("AC-3 (Dolby Digital)");
    case Codec::Eac3:
        return QStringLiteral("E-AC-3 (Dolby Digital Plus)");
    case Codec::Dts:
        return QStringLiteral("DTS");
    case Codec::TrueHd:
        return QStringLiteral("Dolby TrueHD");
    case Codec::Other:
    case Codec::Unknown:
        break;
    }
    return QString();
}

StreamProbe StreamProbe::of(QByteArrayView data)
{
    StreamProbe probe;
    probe.feed(data);
    return probe;
}

void StreamProbe::feed(QByteArrayView data)
{
    if (m_state == State::NotTransportStream)
        return;
    m_bytes += data.size();
    m_carry.append(data.data(), data.size());
    const auto* p = reinterpret_cast<const uchar*>(m_carry.constData());
    qsizetype at = 0;
    const qsizetype size = m_carry.size();
    while (size - at >= packetSize) {
        // Found in sync when this packet and the next start with 0x47; kept while
        // each following packet does.
        if (p[at] == 0x47 && !m_synced) {
            // Sync needs the byte one packet further on; with fewer than two packets at hand the
            // bytes wait in m_carry for the next feed.
            if (size - at < 2 * packetSize)
                break;
            m_synced = p[at + packetSize] == 0x47;
        }
        // Out of sync, the scan moves one byte at a time; 65,537 skipped bytes in a row make the
        // probe give up for good, and every later feed returns at once.
        if (p[at] != 0x47 || !m_synced) {
            m_synced = false;
            ++at;
            if (++m_unsynced > maxUnsynced) {
                m_state = State::NotTransportStream;
                m_carry.clear();
                return;
            }
            continue;
        }
        m_unsynced = 0;
        packet(p + at);
        at += packetSize;
    }
    // The tail, under one packet or held for the sync check, stays for the next feed.
    m_carry.remove(0, at);
}

void StreamProbe::packet(const uchar* p)
{
    const bool start = p[1] & 0x40;
    const int pid = ((p[1] & 0x1f) << 8) | p[2];
    const int adaptation = (p[3] >> 4) & 0x3;
    // Media packets are skipped: only the association table on pid 0 and the map pid it named are
    // read.
    if (pid != 0 && pid != m_pmtPid)
        return;
    if (!(adaptation & 0x1))
        return; // no payload
    int offset = 4;
    // An adaptation field's length byte and that many bytes come before the payload; one that
    // fills the packet leaves none.
    if (adaptation & 0x2)
        offset += 1 + p[4];
    if (offset >= packetSize)
        return;
    const uchar* payload = p + offset;
    int length = packetSize - offset;
    if (start) {
        const int pointer = payload[0];
        // A pointer reaching the packet's end leaves no room for a new section, and the packet is
        // dropped whole.
        if (1 + pointer >= length)
            return;
        // What came before the pointer ends the previous section.
        if (m_sectionPid == pid && pointer > 0) {
            m_sectionData.append(reinterpret_cast<const char*>(payload + 1), pointer);
            section(pid, m_sectionData);
        }
        m_sectionPid = pid;
        m_sectionData =
            QByteArray(reinterpret_cast<const char*>(payload + 1 + pointer), length - 1 - pointer);
    } else if (m_sectionPid == pid) {
        // A continuation counts only for a section already begun on the same pid; one joined
        // midway is ignored until the next unit start.
        m_sectionData.append(reinterpret_cast<const char*>(payload), length);
    } else {
        return;
    }
    if (m_sectionData.size() >= 3) {
        const auto* s = reinterpret_cast<const uchar*>(m_sectionData.constData());
        // The 12-bit length counts bytes after the first three: 0x0B0 gives a 179-byte section,
        // complete once that many have gathered. Any bytes after it in the packet go with the
        // buffer.
        const int sectionLength = ((s[1] & 0x0f) << 8) | s[2];
        // A bogus length is dropped with its reassembly, so it cannot grow the buffer.
        if (sectionLength + 3 > maxSection) {
            m_sectionPid = -1;
            m_sectionData.clear();
            return;
        }
        if (m_sectionData.size() >= sectionLength + 3) {
            const QByteArray whole = m_sectionData.left(sectionLength + 3);
            m_sectionPid = -1;
            m_sectionData.clear();
            section(pid, whole);
        }
    }
}

void StreamProbe::section(int pid, const QByteArray& data)
{
    // Twelve bytes reach the map's programme info length; only table id 0 on pid 0 or table id 2
    // on the map pid go further.
    if (data.size() < 12)
        return;
    const auto* s = reinterpret_cast<const uchar*>(data.constData());
    const int sectionLength = ((s[1] & 0x0f) << 8) | s[2];
    if (sectionLength + 3 > data.size() || sectionLength < 9)
        return;
    if (pid == 0 && s[0] == 0x00)
        pat(data.left(sectionLength + 3));
    else if (pid == m_pmtPid && s[0] == 0x02)
        pmt(data.left(sectionLength + 3));
}

void StreamProbe::pat(const QByteArray& data)
{
    const auto* s = reinterpret_cast<const uchar*>(data.constData());
    // Programme loop: after the 8-byte header, before the 4-byte CRC.
    for (int i = 8; i + 4 <= data.size() - 4; i += 4) {
        // Entries are four bytes from offset 8 up to the CRC: a length of 13 gives 16 bytes and
        // one entry at offset 8. The first nonzero programme wins; later ones are not read.
        const int programme = (s[i] << 8) | s[i + 1];
        if (programme == 0)
            continue; // the network information table
        const int pmt = ((s[i + 2] & 0x1f) << 8) | s[i + 3];
        // A partial section belonged to the old map pid and is thrown away.
        if (pmt != m_pmtPid) {
            m_pmtPid = pmt;
            m_sectionPid = -1;
            m_sectionData.clear();
        }
        return;
    }
}

void StreamProbe::pmt(const QByteArray& data)
{
    const auto* s = reinterpret_cast<const uchar*>(data.constData());
    const int end = data.size() - 4; // the CRC
    // After the programme info descriptors, each entry is a stream type, a 13-bit pid and its own
    // descriptor length; one running past the CRC ends the list.
    const int infoLength = ((s[10] & 0x0f) << 8) | s[11];
    QList<ElementaryStream> streams;
    for (int i = 12 + infoLength; i + 5 <= end;) {
        ElementaryStream es;
        es.streamType = s[i];
        es.pid = ((s[i + 1] & 0x1f) << 8) | s[i + 2];
        const int esInfo = ((s[i + 3] & 0x0f) << 8) | s[i + 4];
        if (i + 5 + esInfo > end)
            break;
        es.codec = fromStreamType(es.streamType, s + i + 5, esInfo);
        streams << es;
        i += 5 + esInfo;
    }
    // An empty list never replaces one already found.
    if (streams.isEmpty() && m_state == State::Found)
        return;
    // m_tables counts the first table and each one that differs; a repeat of the same table leaves
    // it as it is.
    if (m_state != State::Found || streams != m_streams)
        ++m_tables;
    m_streams = streams;
    m_state = State::Found;
}

} // namespace zavrek::server::convert
