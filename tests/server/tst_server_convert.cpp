// Conversion of streams the web engine cannot decode: the probe that reads a
// transport stream's tables, the plan made of them (convert only what must be),
// the helpers of Debian's ffmpeg that carry it out, and the server-wide limit.

#include "convert/conversion.h"
#include "convert/conversionplan.h"
#include "convert/conversionregistry.h"
#include "convert/helperlock.h"
#include "convert/streamprobe.h"
#include "relay/streamreader.h"
#include "service/embeddedserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/loopbackhttpserver.h"
#include "support/mediafixtures.h"

using namespace zavrek::server::convert;
using zavrek::server::EmbeddedServer;
using zavrek::server::ServerOptions;

namespace {

// One elementary stream as a programme map table lists it: the stream type byte, its PID and
// descriptor bytes that are copied into the table as they are.
struct Es
{
    int type;
    int pid;
    // Whole descriptors, each already built by descriptor(); an empty array gives an entry with a
    // descriptor loop length of zero.
    QByteArray descriptors;
};

// A transport packet that starts a table section on `pid`; a section longer than
// one packet goes on in the packets that follow.
QByteArray tablePackets(int pid, const QByteArray& section)
{
    QByteArray out;
    QByteArray rest = QByteArray(1, '\0') + section; // pointer field
    // Each pass emits one 188-byte packet carrying up to 184 bytes of what is left. A 400-byte
    // section plus its pointer byte is 401 bytes, sent as 184, 184 and 33 bytes in three packets
    // with counters 0, 1 and 2.
    for (int i = 0; !rest.isEmpty(); ++i) {
        // The packet starts as 0xff throughout, so the bytes after a section's end read as
        // stuffing, which a section parser stops at.
        QByteArray p(188, '\xff');
        p[0] = '\x47';
        // The payload-unit-start bit (0x40) is set on the first packet only, marking where the
        // pointer field and the section begin; later packets are continuations. The low five bits
        // carry the top of the 13-bit PID.
        p[1] = char((i == 0 ? 0x40 : 0) | ((pid >> 8) & 0x1f));
        p[2] = char(pid & 0xff);
        // 0x10 means payload only, with no adaptation field. The continuity counter sits in the
        // low four bits and wraps after 16 packets, as a receiver expects.
        p[3] = char(0x10 | (i & 0x0f));
        // At most 184 bytes fit after the four-byte header; the last piece is shorter and leaves
        // stuffing behind it.
        const QByteArray piece = rest.left(184);
        p.replace(4, piece.size(), piece);
        rest.remove(0, piece.size());
        out += p;
    }
    return out;
}

// Wraps a body in a long-form table section: header, body and a four-byte CRC slot. version lets a
// caller send a changed table that a probe can tell from a repeat.
QByteArray section(int tableId, const QByteArray& body, int version = 0)
{
    // The section length counts the bytes after the length field: five header bytes, the body and
    // four CRC bytes. The PAT body of eight bytes gives 5 + 8 + 4 = 17.
    const int length = 5 + body.size() + 4;
    QByteArray s;
    s += char(tableId);
    // The section syntax indicator and reserved bits, over the top four bits of the 12-bit length;
    // 17 gives 0xb0 here and 0x11 in the next byte.
    s += char(0xb0 | ((length >> 8) & 0x0f));
    s += char(length & 0xff);
    // Table id extension, the same for every table built here.
    s += QByteArray::fromHex("0001");
    // The version goes in bits 1 to 5 and the current-next bit is set. Version 1 gives 0xc1 | 0x02
    // = 0xc3, version 0 gives 0xc1.
    s += char(0xc1 | ((version & 0x1f) << 1));
    // Section number and last section number are both zero, so every table here is one section,
    // however many packets it spans.
    s += QByteArray::fromHex("0000");
    s += body;
    s += QByteArray::fromHex("00000000"); // CRC: not what the probe reads
    return s;
}

// One programme association packet on PID 0 that names a single programme whose map table travels
// on pmtPid.
QByteArray pat(int pmtPid)
{
    QByteArray body = QByteArray::fromHex("0000e010"); // the network table, skipped
    // Programme number 1, the entry the probe has to follow to its map table.
    body += QByteArray::fromHex("0001");
    // Reserved bits over the PID's top five bits. For 0x1000 this is 0xe0 | 0x10 = 0xf0, followed
    // by 0x00.
    body += char(0xe0 | ((pmtPid >> 8) & 0x1f));
    body += char(pmtPid & 0xff);
    return tablePackets(0, section(0x00, body));
}

// A programme map table with one entry per Es, in the given order, so the probe's stream list can
// be compared position by position; version marks a changed table.
QByteArray pmt(int pmtPid, const QList<Es>& streams, int version = 0)
{
    QByteArray body = QByteArray::fromHex("e100f000"); // PCR pid 0x100, no programme info
    for (const Es& es : streams) {
        body += char(es.type);
        // Each entry's PID is split like the PMT PID in pat(): reserved bits over its top five
        // bits, then its low byte.
        body += char(0xe0 | ((es.pid >> 8) & 0x1f));
        body += char(es.pid & 0xff);
        // The descriptor loop length is 12 bits, split over two bytes with reserved bits on top,
        // the same as the section length.
        body += char(0xf0 | ((es.descriptors.size() >> 8) & 0x0f));
        body += char(es.descriptors.size() & 0xff);
        body += es.descriptors;
    }
    return tablePackets(pmtPid, section(0x02, body, version));
}

// A descriptor is its tag, one length byte and the data. The single length byte can only state
// sizes up to 255.
QByteArray descriptor(int tag, const QByteArray& data = {})
{
    return QByteArray(1, char(tag)) + QByteArray(1, char(data.size())) + data;
}

// The codec of each stream the probe found, in the order the probe lists them, so that a row's
// expected list can be compared with QCOMPARE.
QList<Codec> codecsOf(const StreamProbe& probe)
{
    QList<Codec> out;
    for (const auto& es : probe.streams())
        out << es.codec;
    return out;
}

// AES-128-CBC as HLS encrypts a segment, by Debian's openssl.
QByteArray encrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv)
{
    // Key and IV go as hex with -K and -iv, so openssl uses them raw and derives nothing from a
    // password. Without further flags it pads the last block, as an HLS AES-128 segment is padded.
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"),
                   QString::fromLatin1(key.toHex()), QStringLiteral("-iv"),
                   QString::fromLatin1(iv.toHex())});
    openssl.write(data);
    openssl.closeWriteChannel();
    // Empty on a 30-second timeout or a failed exit; the caller checks for empty before serving
    // the segment.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return {};
    return openssl.readAllStandardOutput();
}

// Empty when the file cannot be opened, which looks the same as an empty file. Fixture callers
// check the path before they get here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each slot drives the conversion code at one level: the probe on hand-built and real streams, the
// plan's steps and helper arguments, the registry's limit, the helper lock, and whole embedded
// servers fed by loopback HTTP providers. All generated media shares one temporary folder.
class TestServerConvert : public QObject
{
    Q_OBJECT

private:
    // Holds generated clips and written channel lists for the whole run. A clip made under a name
    // by one slot is found again by another slot that asks for the same name.
    QTemporaryDir m_tmp;

    // A three-second clip with the given codecs, stored under name. Every caller takes an empty
    // path to mean that ffmpeg or one of its encoders is missing.
    QString fixture(const QString& name, const QString& video, const QString& audio)
    {
        return mediaFixture(m_tmp.path(), name, video, audio, 3.0);
    }

private slots:
    // Every fixture and list lives in m_tmp, so no slot can run without it.
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    void probeReadsTheProgrammeTable_data()
    {
        // Each row gives the PMT entries to send and the codecs the probe must report for them, in
        // the same order.
        QTest::addColumn<QList<Es>>("streams");
        QTest::addColumn<QList<Codec>>("codecs");
        QTest::newRow("h264 aac") << QList<Es>{{0x1b, 0x100, {}}, {0x0f, 0x101, {}}}
                                  << QList<Codec>{Codec::H264, Codec::Aac};
        QTest::newRow("mpeg-2 mp2") << QList<Es>{{0x02, 0x100, {}}, {0x04, 0x101, {}}}
                                    << QList<Codec>{Codec::Mpeg2Video, Codec::Mp2};
        // ATSC stream types: 0x24 and 0x81 have to be read as HEVC and AC-3 without any
        // descriptor.
        QTest::newRow("hevc ac-3 atsc") << QList<Es>{{0x24, 0x100, {}}, {0x81, 0x101, {}}}
                                        << QList<Codec>{Codec::Hevc, Codec::Ac3};
        // DVB: private data, the codec in a descriptor after other descriptors.
        QTest::newRow("ac-3 dvb descriptor")
            << QList<Es>{{0x1b, 0x100, {}},
                         {0x06, 0x101, descriptor(0x0a, "tur\0") + descriptor(0x6a, "\0")}}
            << QList<Codec>{Codec::H264, Codec::Ac3};
        QTest::newRow("e-ac-3 dvb descriptor")
            << QList<Es>{{0x1b, 0x100, {}}, {0x06, 0x101, descriptor(0x7a, "\0")}}
            << QList<Codec>{Codec::H264, Codec::Eac3};
        QTest::newRow("dts dvb descriptor")
            << QList<Es>{{0x06, 0x101, descriptor(0x7b, "\0")}} << QList<Codec>{Codec::Dts};
        // Under the private stream type, a registration descriptor's four-character id alone names
        // the codec.
        QTest::newRow("registration ids") << QList<Es>{{0x06, 0x100, descriptor(0x05, "HEVC")},
                                                       {0x06, 0x101, descriptor(0x05, "EAC3")}}
                                          << QList<Codec>{Codec::Hevc, Codec::Eac3};
        // A teletext descriptor under private data must give Other, not an audio codec.
        QTest::newRow("teletext is no audio")
            << QList<Es>{{0x1b, 0x100, {}}, {0x06, 0x102, descriptor(0x56, "tur\x09\x00")}}
            << QList<Codec>{Codec::H264, Codec::Other};
        // A table longer than one packet: many languages' descriptors.
        QByteArray many;
        // Forty language descriptors per stream push the PMT section past one packet's 184 payload
        // bytes, so the probe has to join continuation packets.
        for (int i = 0; i < 40; ++i)
            many += descriptor(0x0a, "eng\0");
        QTest::newRow("table over two packets")
            << QList<Es>{{0x1b, 0x100, many}, {0x87, 0x101, many}}
            << QList<Codec>{Codec::H264, Codec::Eac3};
    }
    void probeReadsTheProgrammeTable()
    {
        QFETCH(QList<Es>, streams);
        QFETCH(QList<Codec>, codecs);
        // Media packets before the tables, as a stream joined midway has them.
        const QByteArray ts = QByteArray(188 * 3, '\0')
                                  .replace(0, 1, "\x47")
                                  .replace(188, 1, "\x47")
                                  .replace(376, 1, "\x47") +
                              pat(0x1000) + pmt(0x1000, streams);
        // The same bytes are fed whole, in 7-byte pieces and one byte at a time. Packets and
        // sections split across feed calls must give the same result, so the probe has to carry
        // partial data from one call to the next.
        for (const int piece : {int(ts.size()), 7, 1}) {
            StreamProbe probe;
            for (qsizetype at = 0; at < ts.size(); at += piece)
                probe.feed(QByteArrayView(ts).sliced(at, qMin<qsizetype>(piece, ts.size() - at)));
            QCOMPARE(probe.state(), StreamProbe::State::Found);
            QCOMPARE(codecsOf(probe), codecs);
            // The first stream's PID is kept as well as its codec.
            QCOMPARE(probe.streams().first().pid, streams.first().pid);
            // Each piece size uses a fresh probe, so exactly one table version has been seen.
            QCOMPARE(probe.tableVersions(), 1);
        }
    }

    void probeRefusesWhatIsNoTransportStream_data()
    {
        // Each row gives the bytes and the state the probe must end in. Large data that is not a
        // transport stream must be refused, while short data, or packets with no tables yet, stays
        // Searching.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QByteArray page = "<!DOCTYPE html><html><body>Giriş yapın</body></html>\n";
        // Doubles the page until it passes 70000 bytes, enough for the probe to judge it.
        while (page.size() < 70000)
            page += page;
        QTest::newRow("web page") << page << int(StreamProbe::State::NotTransportStream);
        QTest::newRow("playlist") << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n").repeated(4000)
                                  << int(StreamProbe::State::NotTransportStream);
        // A sync byte every 188 bytes and nothing else: packets, but no tables yet.
        QByteArray empty(188 * 400, '\0');
        // A sync byte 0x47 every 188 bytes and zeros elsewhere: a valid packet rhythm with no
        // tables in it.
        for (int i = 0; i < empty.size(); i += 188)
            empty[i] = '\x47';
        QTest::newRow("packets without tables") << empty << int(StreamProbe::State::Searching);
        // Three bytes are too few to judge either way, so the probe keeps searching.
        QTest::newRow("a few bytes")
            << QByteArray("\x47\x40\x00") << int(StreamProbe::State::Searching);
    }
    void probeRefusesWhatIsNoTransportStream()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        // StreamProbe::of builds a probe from one whole buffer.
        const auto probe = StreamProbe::of(bytes);
        QCOMPARE(int(probe.state()), state);
        // None of these states may come with a stream list.
        QVERIFY(probe.streams().isEmpty());
    }

    // A provider that switches the channel's codecs midway: the new table counts.
    void probeNoticesChangedCodecs()
    {
        StreamProbe probe;
        // PAT and a version 0 PMT: H.264 with AAC.
        probe.feed(pat(0x1000) + pmt(0x1000, {{0x1b, 0x100, {}}, {0x0f, 0x101, {}}}));
        // The same table again (tables repeat every few tenths of a second).
        probe.feed(pmt(0x1000, {{0x1b, 0x100, {}}, {0x0f, 0x101, {}}}));
        // A table repeated with an unchanged version does not count as new.
        QCOMPARE(probe.tableVersions(), 1);
        // Version 1 with HEVC and AC-3 counts as a second table, and its streams replace the first
        // table's.
        probe.feed(pmt(0x1000, {{0x24, 0x100, {}}, {0x81, 0x101, {}}}, 1));
        QCOMPARE(probe.tableVersions(), 2);
        QCOMPARE(codecsOf(probe), (QList<Codec>{Codec::Hevc, Codec::Ac3}));
    }

    // What ffmpeg itself writes, as providers' encoders do.
    void probeReadsRealStreams_data()
    {
        // Each row names the encoders for a real ffmpeg-made clip and the codecs the probe must
        // find in it.
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QList<Codec>>("codecs");
        QTest::newRow("h264 ac-3")
            << fixturecodec::h264 << fixturecodec::ac3 << QList<Codec>{Codec::H264, Codec::Ac3};
        QTest::newRow("h264 e-ac-3")
            << fixturecodec::h264 << fixturecodec::eac3 << QList<Codec>{Codec::H264, Codec::Eac3};
        QTest::newRow("mpeg-2 mp2") << fixturecodec::mpeg2 << fixturecodec::mp2
                                    << QList<Codec>{Codec::Mpeg2Video, Codec::Mp2};
        QTest::newRow("hevc aac") << fixturecodec::hevc << fixturecodec::aac
                                  << QList<Codec>{Codec::Hevc, Codec::Aac};
    }
    void probeReadsRealStreams()
    {
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(QList<Codec>, codecs);
        // The data tag with spaces turned into underscores names the clip. "h264 ac-3" becomes
        // h264_ac-3, the name other slots use for the same pair of codecs.
        const QString path =
            fixture(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'), video, audio);
        if (path.isEmpty())
            QFAIL("ffmpeg or one of its encoders is missing: the test set-up installs them");
        // The whole file goes in at once, with ffmpeg's own packet layout and table repetition.
        const auto probe = StreamProbe::of(readAll(path));
        QCOMPARE(probe.state(), StreamProbe::State::Found);
        QCOMPARE(codecsOf(probe), codecs);
    }

    void planConvertsOnlyWhatMust_data()
    {
        // Row columns: codecs in table order, the expected video and audio steps, whether the plan
        // has to measure that it keeps up, and the codec name reported as the hardest.
        QTest::addColumn<QList<Codec>>("codecs");
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        QTest::addColumn<bool>("mustKeepUp");
        QTest::addColumn<QString>("named");
        using S = ConversionPlan::Step;
        QTest::newRow("h264 aac: nothing")
            << QList<Codec>{Codec::H264, Codec::Aac} << int(S::Copy) << int(S::Copy) << false << "";
        // AC-3 audio is converted while H.264 is copied, so the audio codec is the one named.
        QTest::newRow("h264 ac-3: sound only")
            << QList<Codec>{Codec::H264, Codec::Ac3} << int(S::Copy) << int(S::Convert) << false
            << "AC-3 (Dolby Digital)";
        QTest::newRow("h264 e-ac-3: sound only")
            << QList<Codec>{Codec::H264, Codec::Eac3} << int(S::Copy) << int(S::Convert) << false
            << "E-AC-3 (Dolby Digital Plus)";
        // MPEG-2 video is converted and MP2 audio is copied; no row but HEVC sets mustKeepUp.
        QTest::newRow("mpeg-2 mp2: picture only")
            << QList<Codec>{Codec::Mpeg2Video, Codec::Mp2} << int(S::Convert) << int(S::Copy)
            << false << "MPEG-2";
        QTest::newRow("hevc aac: picture, measured")
            << QList<Codec>{Codec::Hevc, Codec::Aac} << int(S::Convert) << int(S::Copy) << true
            << "HEVC (H.265)";
        // When both parts are converted, the picture's codec is the one named.
        QTest::newRow("hevc dts: both, the picture named")
            << QList<Codec>{Codec::Hevc, Codec::Dts} << int(S::Convert) << int(S::Convert) << true
            << "HEVC (H.265)";
        // Only the first audio stream is planned for; an AC-3 stream after AAC changes nothing.
        QTest::newRow("second audio is not taken")
            << QList<Codec>{Codec::H264, Codec::Aac, Codec::Ac3} << int(S::Copy) << int(S::Copy)
            << false << "";
        // Other in the first place gives no video step, while the audio is still converted.
        QTest::newRow("no picture") << QList<Codec>{Codec::Other, Codec::Ac3} << int(S::None)
                                    << int(S::Convert) << false << "AC-3 (Dolby Digital)";
        QTest::newRow("nothing to play")
            << QList<Codec>{Codec::Other} << int(S::None) << int(S::None) << false << "";
    }
    void planConvertsOnlyWhatMust()
    {
        QFETCH(QList<Codec>, codecs);
        QFETCH(int, video);
        QFETCH(int, audio);
        QFETCH(bool, mustKeepUp);
        QFETCH(QString, named);
        QList<ElementaryStream> streams;
        for (int i = 0; i < codecs.size(); ++i)
            streams << ElementaryStream{0x100 + i, 0, codecs[i]};
        const auto plan = ConversionPlan::of(streams);
        QCOMPARE(int(plan.video), video);
        QCOMPARE(int(plan.audio), audio);
        QCOMPARE(plan.mustKeepUp(), mustKeepUp);
        QCOMPARE(plan.hardestCodec(), named);
        // The helper's argument list, checked below against the plan's steps.
        const QStringList args = plan.arguments({});
        // Each kept stream is copied bit for bit, each converted one gets its encoder.
        QCOMPARE(args.contains(QStringLiteral("libx264")),
                 video == int(ConversionPlan::Step::Convert));
        // Converted audio is encoded to AAC, the same target in every row that converts sound.
        QCOMPARE(args.join(u' ').contains(QLatin1String("-c:a aac")),
                 audio == int(ConversionPlan::Step::Convert));
        QCOMPARE(args.join(u' ').contains(QLatin1String("-c:v copy")),
                 video == int(ConversionPlan::Step::Copy));
        // One -map per stream taken. "no picture" gives 0 + 1 = 1, "nothing to play" gives 0.
        QCOMPARE(args.count(QStringLiteral("-map")),
                 int(video != int(ConversionPlan::Step::None)) +
                     int(audio != int(ConversionPlan::Step::None)));
        // In every row the output goes to pipe:1, the helper's standard output.
        QCOMPARE(args.last(), QStringLiteral("pipe:1"));
    }

    // The helper reads its standard input and nothing else, whatever a stream
    // names: no address, no file.
    void converterOpensNothingItself()
    {
        // MPEG-2 with AC-3 converts both parts, so neither copy path shortens the argument list.
        ConversionPlan plan =
            ConversionPlan::of({{0x100, 0x02, Codec::Mpeg2Video}, {0x101, 0x81, Codec::Ac3}});
        const QStringList args = plan.arguments({});
        const qsizetype at = args.indexOf(QStringLiteral("-protocol_whitelist"));
        QVERIFY(at >= 0);
        QCOMPARE(args.at(at + 1), QStringLiteral("pipe"));
        // ffmpeg applies options to the input that follows them, so the whitelist has to come
        // before -i to bind pipe:0.
        QVERIFY(at < args.indexOf(QStringLiteral("-i")));
        // The only input is the helper's standard input, whatever address the channel has.
        QCOMPARE(args.at(args.indexOf(QStringLiteral("-i")) + 1), QStringLiteral("pipe:0"));
    }

    // The helpers for real: what comes out is what the engine decodes, with only
    // the parts converted that had to be; bad input ends with its reason.
    void conversionRuns_data()
    {
        // Row columns: the clip's video and audio encoders, the cores figure given to the
        // conversion, the state it must end in, and the codecs its output must hold. An empty out
        // list means the output is not examined.
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<double>("cores");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<Codec>>("out");
        using St = Conversion::State;
        // H.264 is copied and AC-3 becomes AAC; the clip runs out, so the conversion ends Dropped.
        QTest::newRow("h264 ac-3") << fixturecodec::h264 << fixturecodec::ac3 << 1.0
                                   << int(St::Dropped) << QList<Codec>{Codec::H264, Codec::Aac};
        // MPEG-2 becomes H.264 while MP2 is copied.
        QTest::newRow("mpeg-2 mp2") << fixturecodec::mpeg2 << fixturecodec::mp2 << 1.0
                                    << int(St::Dropped) << QList<Codec>{Codec::H264, Codec::Mp2};
        // A clip without sound yields a picture-only output.
        QTest::newRow("no sound") << fixturecodec::mpeg2 << QString() << 1.0 << int(St::Dropped)
                                  << QList<Codec>{Codec::H264};
        // A machine far too slow for HEVC: given up over the first seconds.
        QTest::newRow("hevc too slow") << fixturecodec::hevc << fixturecodec::aac << 0.001
                                       << int(St::TooSlow) << QList<Codec>{};
        // Empty video and audio select the HTML input built in conversionRuns.
        QTest::newRow("garbage") << QString() << QString() << 1.0 << int(St::Unusable)
                                 << QList<Codec>{};
        // A provider that switches from H.264 + AC-3 to HEVC midway.
        QTest::newRow("codecs change")
            << QStringLiteral("change") << QString() << 1.0 << int(St::Changed) << QList<Codec>{};
    }
    void conversionRuns()
    {
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(double, cores);
        QFETCH(int, state);
        QFETCH(QList<Codec>, out);
        QByteArray input;
        // "change" in the video column selects two clips joined back to back instead of one.
        if (video == QLatin1String("change")) {
            const QString first =
                fixture(QStringLiteral("h264_ac-3"), fixturecodec::h264, fixturecodec::ac3);
            const QString second =
                fixture(QStringLiteral("hevc_aac"), fixturecodec::hevc, fixturecodec::aac);
            if (first.isEmpty() || second.isEmpty())
                QFAIL("ffmpeg or one of its encoders is missing: the test set-up installs them");
            // The second clip's tables follow the first one's, the codec switch that must end the
            // conversion as Changed.
            input = readAll(first) + readAll(second);
        } else if (video.isEmpty() && audio.isEmpty()) {
            // Repeated HTML, plenty of bytes for the probe to refuse it as no transport stream.
            input =
                QByteArray("<html><body>Hesabınız askıya alındı</body></html>\n").repeated(3000);
        } else {
            const QString path = fixture(
                QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'), video, audio);
            if (path.isEmpty())
                QFAIL("ffmpeg or one of its encoders is missing: the test set-up installs them");
            input = readAll(path);
        }
        // The input is served once over loopback at /live.ts and fetched by the conversion like a
        // provider's stream.
        LoopbackHttpServer provider;
        QVERIFY(provider.listen());
        provider.setPage(QStringLiteral("/live.ts"), input);
        zavrek::server::Channel channel;
        channel.url = provider.baseUrl() + QStringLiteral("/live.ts");
        // A user agent is set as a channel from a list would carry one.
        channel.userAgent = QStringLiteral("Test Agent");
        // The helper program and the cores figure; 0.001 makes HEVC far too slow to keep up.
        Conversion conversion(channel, {QStringLiteral("ffmpeg"), cores});
        QByteArray output;
        // Collects everything the conversion produced until it ended, for probing below.
        QVERIFY(waitForOver(conversion, output));
        // When the state differs, the conversion's own reason is printed.
        QVERIFY2(int(conversion.state()) == state, qPrintable(conversion.why()));
        // Once over, no helper process is left, so its pid reads 0.
        QCOMPARE(conversion.converterPid(), 0);
        // Rows that expect no output stop here.
        if (out.isEmpty())
            return;
        // A first byte was delivered and its time recorded.
        QVERIFY(conversion.firstByteMs() >= 0);
        const auto probe = StreamProbe::of(output);
        QCOMPARE(probe.state(), StreamProbe::State::Found);
        QCOMPARE(codecsOf(probe), out);
        // Clips are three seconds long, so more than two seconds of media means most of the clip
        // came through.
        QVERIFY2(conversion.mediaSeconds() > 2.0,
                 qPrintable(QString::number(conversion.mediaSeconds())));
    }

    void registryKeepsToTheLimit_data()
    {
        // Each row: the registry's limit, the viewers who ask, and how many get in. A limit of 0
        // admits everyone.
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("viewers");
        QTest::addColumn<int>("admitted");
        QTest::newRow("no limit") << 0 << 6 << 6;
        QTest::newRow("under the limit") << 4 << 3 << 3;
        QTest::newRow("over the limit") << 2 << 5 << 2;
    }
    void registryKeepsToTheLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, viewers);
        QFETCH(int, admitted);
        ConversionRegistry registry(limit);
        int in = 0;
        for (int i = 0; i < viewers; ++i)
            in += registry.begin(QStringLiteral("viewer%1").arg(i)) ? 1 : 0;
        QCOMPARE(in, admitted);
        QCOMPARE(registry.running(), admitted);
        // Only the over-limit row gets here: limit 2 admits viewer0 and viewer1, and viewer4 is
        // the last one refused.
        if (admitted < viewers) {
            const QString last = QStringLiteral("viewer%1").arg(viewers - 1);
            // The refused viewer's status reads busy and is final, so its page need not ask again.
            QCOMPARE(registry.status(last)->state, QStringLiteral("busy"));
            QVERIFY(registry.status(last)->final);
            // One leaves: the next viewer gets the place.
            registry.finish(QStringLiteral("viewer0"), {QStringLiteral("left"), {}, false});
            QVERIFY(registry.begin(last));
        }
        // The same page's token twice at once is one viewer, not two.
        QVERIFY(!registry.begin(QStringLiteral("viewer1")));
        // Tokens with a slash, empty ones and ones of 41 characters are all rejected.
        QVERIFY(!ConversionRegistry::isToken(QStringLiteral("a/b")));
        QVERIFY(!ConversionRegistry::isToken(QString()));
        QVERIFY(!ConversionRegistry::isToken(QString(41, u'a')));
    }

    // The player page names a conversion address for television channels whose
    // codecs the page finds out only as it plays; never for radio or files.
    void pageOffersConversion_data()
    {
        // Ids as Server::start lists them: tv.ts a raw stream, tv.hls an HLS playlist, radyo a
        // radio, klip an MP4 file.
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("offered");
        QTest::newRow("raw mpeg-ts") << "tv.ts" << true;
        QTest::newRow("hls") << "tv.hls" << true;
        QTest::newRow("radio") << "radyo" << false;
        QTest::newRow("mp4 file") << "klip" << false;
    }
    void pageOffersConversion()
    {
        QFETCH(QString, id);
        QFETCH(bool, offered);
        // Limit 0, since only the page is read here.
        Server s(m_tmp.path(), 0);
        QVERIFY(s.start());
        const QString page = s.get(QStringLiteral("/wmp_player2.asp?url=") + id).second;
        // The page loads player-convert.js exactly when its config block holds a conversion
        // address.
        QCOMPARE(page.contains(QLatin1String("player-convert.js")), offered);
        QCOMPARE(!Server::convertAddress(page).isEmpty(), offered);
    }

    // Addresses are the server's own, signed; beyond the limit a viewer is told
    // so; the page that started a conversion ends it when it goes.
    void conversionAddressesAndLimit()
    {
        // A limit of one conversion, so the second viewer meets it.
        Server s(m_tmp.path(), 1);
        QVERIFY(s.start());
        const QString address =
            Server::convertAddress(s.get(QStringLiteral("/wmp_player2.asp?url=tv.ts")).second);
        // The channel by its id alone: the provider's address stays with the server.
        QVERIFY2(address.startsWith(QLatin1String("/convert?c=tv.ts&s=")), qPrintable(address));
        // The provider's path starts /data/..., so its absence shows the provider's address is not
        // in the conversion address.
        QVERIFY2(!address.contains(QLatin1String("data")), qPrintable(address));
        QString forged = address;
        // The first hex digit after s= becomes x. The broken signature is refused with 403 before
        // the token is looked at.
        forged.replace(QRegularExpression(QStringLiteral("s=[0-9a-f]")), QStringLiteral("s=x"));
        QCOMPARE(s.get(forged + QStringLiteral("&k=forged")).first, 403);
        QCOMPARE(s.get(address).first, 400); // no token: nobody could ask how it went

        // One place: the first viewer streams, the second is refused and told why.
        QNetworkAccessManager network;
        // The AC-3 channel streams without end, so this reply stays open. Its first bytes show the
        // conversion runs and holds the only place.
        QNetworkReply* first = network.get(QNetworkRequest(QUrl(s.base() + address + "&k=one")));
        QSignalSpy bytes(first, &QIODevice::readyRead);
        QVERIFY(bytes.wait(20000));
        // A second token on the same address finds the place taken.
        QCOMPARE(s.get(address + QStringLiteral("&k=two")).first, 503);
        QCOMPARE(s.status(QStringLiteral("two")).value(QLatin1String("state")).toString(),
                 QStringLiteral("busy"));
        QVERIFY(s.status(QStringLiteral("two")).value(QLatin1String("final")).toBool());
        // Viewer one's status reports running and names the codec that had to be converted, the
        // AC-3 sound.
        QCOMPARE(s.status(QStringLiteral("one")).value(QLatin1String("state")).toString(),
                 QStringLiteral("running"));
        QCOMPARE(s.status(QStringLiteral("one")).value(QLatin1String("codec")).toString(),
                 QStringLiteral("AC-3 (Dolby Digital)"));

        // Its page goes: the conversion ends although the connection stays open,
        // and the place is free again.
        QCOMPARE(s.get(QStringLiteral("/convert/stop?k=one")).first, 204);
        QSignalSpy finished(first, &QNetworkReply::finished);
        // The reply may have finished before the spy existed, hence the isFinished check.
        QVERIFY(first->isFinished() || finished.wait(10000));
        // The state turns to left within five seconds of the stop.
        QTRY_COMPARE_WITH_TIMEOUT(
            s.status(QStringLiteral("one")).value(QLatin1String("state")).toString(),
            QStringLiteral("left"), 5000);
        // The freed place goes to a new viewer with a fresh token.
        QNetworkReply* third = network.get(QNetworkRequest(QUrl(s.base() + address + "&k=three")));
        QSignalSpy thirdBytes(third, &QIODevice::readyRead);
        QVERIFY(thirdBytes.wait(20000));
        // The stream has no end, so it is aborted rather than waited for; both replies belong to
        // the test.
        third->abort();
        delete first;
        delete third;
    }

    // A conversion's helper runs locked in: it reads its pipe and nothing else.
    // A file in a folder of its own, one of the machine's settings and any
    // address are out of its reach, while the same helper started plainly reads
    // each of them. The suite runs with the lock: where the system cannot give
    // it, this fails.
    void helperIsLockedIn_data()
    {
        // Where the secret sits: a folder under the working directory, one under the test's
        // temporary folder, /etc/hostname, or a loopback URL.
        QTest::addColumn<QString>("where");
        QTest::newRow("a folder of its own") << "folder";
        QTest::newRow("the temporary folder") << "tmp";
        QTest::newRow("a settings file of the machine") << "etc";
        QTest::newRow("the network") << "network";
    }
    void helperIsLockedIn()
    {
        QFETCH(QString, where);
        // The system-wide lock; without it the test fails and prints the lock's reason.
        const auto& lock = HelperLock::system();
        QVERIFY2(lock.available(),
                 qPrintable(QStringLiteral("no lock for the helpers: ") + lock.why()));
        // A random number makes the secret unique to this run, so output from an earlier run
        // cannot match it.
        const QByteArray secret =
            "geheim " + QByteArray::number(QRandomGenerator::global()->generate());
        LoopbackHttpServer provider;
        QVERIFY(provider.listen());
        provider.setPage(QStringLiteral("/secret"), secret);
        QString input;
        if (where == QLatin1String("folder") || where == QLatin1String("tmp")) {
            // "folder" uses a folder under the working directory, "tmp" one inside the test's
            // temporary folder.
            const QString folder = where == QLatin1String("folder")
                                       ? QDir::current().filePath(QStringLiteral("lockcheck"))
                                       : m_tmp.filePath(QStringLiteral("lockcheck"));
            QVERIFY(QDir().mkpath(folder));
            input = folder + QStringLiteral("/secret.txt");
            QFile file(input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(secret);
        } else if (where == QLatin1String("etc")) {
            // A machine settings file outside any folder the test makes.
            input = QStringLiteral("/etc/hostname");
        } else {
            input = provider.baseUrl() + QStringLiteral("/secret");
        }
        // -f data on both sides makes ffmpeg pass the input's bytes through to standard output, so
        // any input it can read gives output, whatever its content.
        const QStringList args = {QStringLiteral("-hide_banner"),
                                  QStringLiteral("-loglevel"),
                                  QStringLiteral("error"),
                                  QStringLiteral("-f"),
                                  QStringLiteral("data"),
                                  QStringLiteral("-i"),
                                  input,
                                  QStringLiteral("-map"),
                                  QStringLiteral("0"),
                                  QStringLiteral("-c"),
                                  QStringLiteral("copy"),
                                  QStringLiteral("-f"),
                                  QStringLiteral("data"),
                                  QStringLiteral("pipe:1")};
        // Plainly, it reads it: the check below can fail.
        QProcess plain;
        plain.start(QStringLiteral("ffmpeg"), args);
        // The provider answers on this thread: waited for with its events running.
        QTRY_VERIFY_WITH_TIMEOUT(plain.state() == QProcess::NotRunning, 30000);
        // The plain run has to succeed and produce output; only then does an empty locked run show
        // the lock at work.
        QVERIFY2(plain.exitCode() == 0 && !plain.readAllStandardOutput().isEmpty(),
                 plain.readAllStandardError().constData());
        // Requests so far, all from the plain run; the locked run must add none.
        const qsizetype asked = provider.requests().size();

        // Started the way conversions start their helper, with the process owned here.
        const std::unique_ptr<QProcess> locked = startHelper(QStringLiteral("ffmpeg"), args);
        // Closing standard input gives the helper end of input at once, so it cannot wait on its
        // pipe.
        locked->closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(locked->state() == QProcess::NotRunning, 30000);
        // The locked helper fails, and its error text is printed if it does not.
        QVERIFY2(locked->exitCode() != 0, locked->readAllStandardError().constData());
        QCOMPARE(locked->readAllStandardOutput(), QByteArray());
        // No request from the locked helper reached the provider.
        QCOMPARE(provider.requests().size(), asked);
    }

    // Where the lock cannot be had, helpers run as they are, and the lock says why.
    void helpersRunUnlockedWhereTheSystemRefuses_data()
    {
        // bwrap: the program taken for bubblewrap; why: text the lock's reason must contain.
        QTest::addColumn<QString>("bwrap");
        QTest::addColumn<QString>("why");
        // A path that does not exist gives "not installed". The next row's false is a program that
        // starts and exits with failure, standing for a bubblewrap the system refuses.
        QTest::newRow("not installed") << "/nonexistent/bwrap"
                                       << "not installed";
        // A bubblewrap that cannot make its namespaces, as in some containers.
        QTest::newRow("refused") << "false"
                                 << "cannot lock helpers in";
    }
    void helpersRunUnlockedWhereTheSystemRefuses()
    {
        QFETCH(QString, bwrap);
        QFETCH(QString, why);
        const HelperLock lock(bwrap);
        QVERIFY(!lock.available());
        QVERIFY2(lock.why().contains(why), qPrintable(lock.why()));
        const QStringList args = {QStringLiteral("-version")};
        // Unlocked, wrap hands back the program followed by its arguments, unchanged.
        QCOMPARE(lock.wrap(QStringLiteral("ffmpeg"), args),
                 QStringList{QStringLiteral("ffmpeg")} + args);
        // With the lock: bubblewrap first, the helper after "--".
        const HelperLock real(QStringLiteral("bwrap"));
        // This part needs a bubblewrap that works on this machine.
        QVERIFY2(real.available(), qPrintable(real.why()));
        const QStringList locked = real.wrap(QStringLiteral("ffmpeg"), args);
        // The resolved path of bubblewrap comes first.
        QVERIFY(locked.first().endsWith(QLatin1String("/bwrap")));
        // "--" is followed by the helper and then its arguments, so two places after it stands
        // -version.
        QCOMPARE(locked.at(locked.indexOf(QStringLiteral("--")) + 2), QStringLiteral("-version"));
        // --unshare-all gives the helper namespaces of its own; --die-with-parent ends it along
        // with the process that started it.
        QVERIFY(locked.contains(QStringLiteral("--unshare-all")));
        QVERIFY(locked.contains(QStringLiteral("--die-with-parent")));
    }

    // HLS is read by the server for the helper: segment after segment, from the
    // richest variant of a master playlist, decrypted where the playlist names an
    // AES-128 key, with what the helper makes the same as for a raw stream.
    void hlsConversionRuns_data()
    {
        // Forms: a plain media playlist, AES-128 with an IV written in the playlist, AES-128 with
        // the IV taken from the sequence number, a master playlist, and fMP4 segments.
        QTest::addColumn<QString>("form");
        QTest::newRow("media playlist") << "plain";
        QTest::newRow("aes-128, iv given") << "iv";
        QTest::newRow("aes-128, iv from the sequence") << "sequence";
        QTest::newRow("master playlist") << "master";
        QTest::newRow("fmp4 segments") << "fmp4";
    }
    void hlsConversionRuns()
    {
        QFETCH(QString, form);
        const QString ts =
            fixture(QStringLiteral("h264_ac-3"), fixturecodec::h264, fixturecodec::ac3);
        if (ts.isEmpty())
            QFAIL("ffmpeg or one of its encoders is missing: the test set-up installs them");
        const QByteArray plain = readAll(ts);
        // Two segments of whole transport packets.
        const qsizetype half = plain.size() / 188 / 2 * 188;
        const QList<QByteArray> pieces = {plain.left(half), plain.mid(half)};
        // The segment key, served at /k.bin.
        const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
        LoopbackHttpServer provider;
        QVERIFY(provider.listen());
        // Media sequence 7 is the number the IV comes from when the key line names none.
        QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:7\n";
        if (form == QLatin1String("iv"))
            playlist += "#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\",IV=0x0000000000000000000000000000"
                        "00ff\n";
        if (form == QLatin1String("sequence"))
            playlist += "#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\"\n";
        for (int i = 0; i < pieces.size(); ++i) {
            QByteArray body = pieces[i];
            if (form == QLatin1String("iv") || form == QLatin1String("sequence")) {
                // Without an IV in the playlist, HLS uses the segment's media sequence number as a
                // 128-bit big-endian IV. Segment 0 gets 7 in its last byte, segment 1 gets 8.
                const QByteArray iv = form == QLatin1String("iv")
                                          ? QByteArray::fromHex("000000000000000000000000000000ff")
                                          : QByteArray(15, '\0') + char(7 + i);
                body = encrypt(body, key, iv.rightJustified(16, '\0'));
                QVERIFY(!body.isEmpty());
            }
            provider.setPage(QStringLiteral("/seg%1.ts").arg(i), body);
            // Relative segment names resolve against the playlist's own address on the provider.
            playlist += "#EXTINF:1.5,\nseg" + QByteArray::number(i) + ".ts\n";
        }
        playlist += "#EXT-X-ENDLIST\n";
        provider.setPage(QStringLiteral("/k.bin"), key);
        provider.setPage(QStringLiteral("/media.m3u8"), playlist);
        // The master names a missing variant at lower bandwidth. Taking the richest variant means
        // missing.m3u8 is never requested, which the last check confirms.
        provider.setPage(QStringLiteral("/master.m3u8"),
                         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\nmissing.m3u8\n"
                         "#EXT-X-STREAM-INF:BANDWIDTH=900000\nmedia.m3u8\n");
        if (form == QLatin1String("fmp4")) {
            // ffmpeg's own HLS muxer: an init section and fMP4 segments.
            const QString folder = m_tmp.filePath(QStringLiteral("fmp4"));
            QVERIFY(QDir().mkpath(folder));
            QProcess segmenter;
            // The working folder is where the muxer writes its playlist, init section and
            // segments.
            segmenter.setWorkingDirectory(folder);
            segmenter.start(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                             ts, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                             QStringLiteral("hls"), QStringLiteral("-hls_segment_type"),
                             QStringLiteral("fmp4"), QStringLiteral("-hls_time"),
                             QStringLiteral("1"), QStringLiteral("-hls_playlist_type"),
                             QStringLiteral("vod"), QStringLiteral("media.m3u8")});
            QVERIFY(segmenter.waitForFinished(60000));
            QVERIFY2(segmenter.exitCode() == 0, segmenter.readAllStandardError().constData());
            // Every file the muxer wrote is served under its own name, media.m3u8 included, which
            // replaces the transport-stream playlist set above.
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                provider.setPage(u'/' + name, readAll(folder + u'/' + name));
        }
        zavrek::server::Channel channel;
        // Only the master form starts from the master playlist.
        channel.url =
            provider.baseUrl() + (form == QLatin1String("master") ? QStringLiteral("/master.m3u8")
                                                                  : QStringLiteral("/media.m3u8"));
        Conversion conversion(channel, {QStringLiteral("ffmpeg"), 1.0});
        QByteArray output;
        QVERIFY(waitForOver(conversion, output));
        // The playlist ends with ENDLIST, so the stream runs out and the conversion ends Dropped.
        QVERIFY2(conversion.state() == Conversion::State::Dropped, qPrintable(conversion.why()));
        const auto probe = StreamProbe::of(output);
        QCOMPARE(probe.state(), StreamProbe::State::Found);
        // The same output as for the raw stream: H.264 copied, AC-3 converted to AAC.
        QCOMPARE(codecsOf(probe), (QList<Codec>{Codec::H264, Codec::Aac}));
        QVERIFY2(conversion.mediaSeconds() > 2.0,
                 qPrintable(QString::number(conversion.mediaSeconds())));
        // The lower-bandwidth variant was never fetched.
        QVERIFY(!provider.requests().contains(QStringLiteral("/missing.m3u8")));
    }

    // The reader's word on a stream it cannot read names the host alone, never
    // the address, which may hold a password.
    void readerSaysWhyByHost_data()
    {
        // The playlist at /live/ali/s3cret/index.m3u8 (none: not found); %1: the
        // other host.
        QTest::addColumn<QString>("playlist");
        // The text the reader's error must contain for each playlist.
        QTest::addColumn<QString>("why");
        // With no playlist page the provider answers 404.
        QTest::newRow("not found") << QString() << "HTTP 404 from 127.0.0.1";
        QTest::newRow("a web page") << "<html>Hesabınız askıya alındı</html>"
                                    << "127.0.0.1 sent no playlist";
        QTest::newRow("sample-aes")
            << "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:2,\n1.ts\n"
               "#EXT-X-ENDLIST\n"
            << "encrypted with SAMPLE-AES";
        // short.key holds five bytes, not the sixteen of an AES-128 key.
        QTest::newRow("key of another size")
            << "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"short.key\"\n#EXTINF:2,\n1.ts\n"
               "#EXT-X-ENDLIST\n"
            << "the key from 127.0.0.1 is no AES-128 key";
        // %1 becomes the other host's base URL, so the segment lies on 127.0.0.2.
        QTest::newRow("segment elsewhere")
            << "#EXTM3U\n#EXTINF:2,\n%1/live/ali/s3cret/1.ts\n#EXT-X-ENDLIST\n"
            << "refused 127.0.0.2";
    }
    void readerSaysWhyByHost()
    {
        QFETCH(QString, playlist);
        QFETCH(QString, why);
        LoopbackHttpServer provider, other;
        QVERIFY(provider.listen());
        // A second loopback address stands in as another host.
        QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        const QString path = QStringLiteral("/live/ali/s3cret/");
        // A null playlist leaves the index unserved.
        if (!playlist.isNull())
            provider.setPage(path + QStringLiteral("index.m3u8"),
                             playlist.arg(other.baseUrl()).toUtf8());
        // Served for the key row only; a five-byte body.
        provider.setPage(path + QStringLiteral("short.key"), "12345");
        // A segment of 188 sync bytes on the provider, for rows whose playlist names 1.ts.
        provider.setPage(path + QStringLiteral("1.ts"), QByteArray(188, '\x47'));
        zavrek::server::Channel channel;
        channel.url = provider.baseUrl() + path + QStringLiteral("index.m3u8");
        zavrek::server::StreamReader reader(channel);
        // The reader reports its end through finished; the spy waits up to 20 s for it.
        QSignalSpy finished(&reader, &zavrek::server::StreamReader::finished);
        QVERIFY(finished.wait(20000));
        QVERIFY2(reader.error().contains(why), qPrintable(reader.error()));
        // The password path segment never appears in the error.
        QVERIFY2(!reader.error().contains(QLatin1String("s3cret")), qPrintable(reader.error()));
        // Whatever the playlist named, the other host saw no request.
        QCOMPARE(other.requests(), QStringList());
    }

    // What a conversion reads passes the relay's address rule, whatever the
    // provider's playlist names: a segment, its key or a variant on another host
    // (another loopback address, as private as a router's admin page) is never
    // fetched.
    void conversionFetchesOnlyWhatTheRelayWould_data()
    {
        // %1: the provider, the channel's own host; %2: the other host.
        QTest::addColumn<QString>("playlist");
        // A segment on the other host with an admin-like query ending in .ts, followed by a
        // regular one on the provider.
        QTest::newRow("segment elsewhere")
            << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2,\n"
               "%2/cgi-bin/admin?action=reboot&f=.ts\n#EXTINF:2,\n%1/seg.ts\n#EXT-X-ENDLIST\n";
        QTest::newRow("key elsewhere")
            << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-KEY:METHOD=AES-128,URI=\"%2/key\"\n"
               "#EXTINF:2,\n%1/seg.ts\n#EXT-X-ENDLIST\n";
        // The other host's variant has the higher bandwidth, so a richest-variant choice alone
        // would pick it.
        QTest::newRow("variant elsewhere")
            << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\n%1/variant.m3u8\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=800000\n%2/variant.m3u8\n";
        // In this row the provider's playlist address redirects to the other host.
        QTest::newRow("redirect elsewhere") << "redirect";
    }
    void conversionFetchesOnlyWhatTheRelayWould()
    {
        QFETCH(QString, playlist);
        const QString ts =
            fixture(QStringLiteral("h264_ac-3"), fixturecodec::h264, fixturecodec::ac3);
        if (ts.isEmpty())
            QFAIL("ffmpeg or one of its encoders is missing: the test set-up installs them");
        LoopbackHttpServer provider, other;
        QVERIFY(provider.listen());
        QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        // Both hosts serve identical pages, so a request to the other host would succeed, and only
        // its request log can show it.
        for (LoopbackHttpServer* host : {&provider, &other}) {
            host->setPage(QStringLiteral("/seg.ts"), readAll(ts));
            host->setPage(QStringLiteral("/key"), QByteArray(16, 'k'));
            host->setPage(QStringLiteral("/variant.m3u8"),
                          "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n"
                          "#EXT-X-ENDLIST\n");
        }
        QString first = provider.baseUrl() + QStringLiteral("/live.m3u8");
        if (playlist == QLatin1String("redirect")) {
            provider.setRedirect(QStringLiteral("/live.m3u8"),
                                 other.baseUrl() + QStringLiteral("/variant.m3u8"));
        } else {
            provider.setPage(QStringLiteral("/live.m3u8"),
                             playlist.arg(provider.baseUrl(), other.baseUrl()).toUtf8());
        }
        // A list server with one channel, far, whose address is the provider's playlist.
        ListServer s(m_tmp.path());
        QVERIFY(s.start("#EXTM3U\n#EXTINF:-1 tvg-id=\"far\",Far\n" + first.toUtf8() + "\n"));
        const QString address =
            Server::convertAddress(s.get(QStringLiteral("/wmp_player2.asp?url=far")).second);
        QVERIFY(!address.isEmpty());
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(s.base() + address + QStringLiteral("&k=far1")))));
        // Until the conversion is over, or the other host was reached.
        (void)QTest::qWaitFor([&] { return !other.requests().isEmpty() || reply->isFinished(); },
                              20000);
        // A further 300 ms catches a request made just after the wait ended.
        QTest::qWait(300);
        // The provider's playlist was read, so the conversion did run.
        QVERIFY(provider.requests().contains(QStringLiteral("/live.m3u8")));
        QCOMPARE(other.requests(), QStringList());
    }

    // A signature opens only the route it was made for, and /convert opens only
    // the channel's own stream: what a relayed playlist names (a local file, a
    // private host) or the relay's own address of the channel is refused at once.
    void convertRefusesTheRelaysAddresses_data()
    {
        // The relay address to try on /convert: a line of the relayed playlist, or
        // (-1) the channel's own.
        QTest::addColumn<int>("line");
        // line: index of a relay address in the relayed playlist, or -1 for the channel's own
        // relay address.
        QTest::newRow("local file named by the playlist") << 0;
        QTest::newRow("private host named by the playlist") << 1;
        QTest::newRow("the channel's relay address") << -1;
    }
    void convertRefusesTheRelaysAddresses()
    {
        QFETCH(int, line);
        const QString ts =
            fixture(QStringLiteral("h264_ac-3"), fixturecodec::h264, fixturecodec::ac3);
        if (ts.isEmpty())
            QFAIL("ffmpeg or one of its encoders is missing: the test set-up installs them");
        // The local file sits in a folder of its own.
        const QString secret = m_tmp.filePath(QStringLiteral("secret/secret.ts"));
        QVERIFY(QDir().mkpath(QFileInfo(secret).path()));
        // QFile::copy does not overwrite, so a copy left by an earlier row is removed first.
        QFile::remove(secret);
        QVERIFY(QFile::copy(ts, secret));
        LoopbackHttpServer provider, other;
        QVERIFY(provider.listen());
        QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        other.setPage(QStringLiteral("/x.ts"), readAll(ts));
        // The playlist names the secret as a file URL and a segment on the other host. The relay
        // rewrites both into /relay? lines.
        provider.setPage(QStringLiteral("/index.m3u8"),
                         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" +
                             QUrl::fromLocalFile(secret).toEncoded() + "\n#EXTINF:2,\n" +
                             other.baseUrl().toUtf8() + "/x.ts\n");
        ListServer s(m_tmp.path());
        // The list sets a user agent for the channel with an EXTVLCOPT line.
        QVERIFY(s.start("#EXTM3U\n#EXTINF:-1 tvg-id=\"relayed\",Relayed\n"
                        "#EXTVLCOPT:http-user-agent=ZavrekTest/1.0\n" +
                        provider.baseUrl().toUtf8() + "/index.m3u8\n"));
        static const QRegularExpression urlRe(QStringLiteral("\"url\":\"([^\"]*)\""));
        const QString own =
            urlRe.match(s.get(QStringLiteral("/wmp_player2.asp?url=relayed")).second)
                .captured(1)
                .replace(QLatin1String("\\u0026"), QLatin1String("&"));
        QVERIFY2(own.startsWith(QLatin1String("/relay?")), qPrintable(own));
        QString relayAddress = own;
        if (line >= 0) {
            QStringList lines;
            // Only the relayed playlist's relay lines, in order: the file first, then the other
            // host's segment.
            for (const QString& l : s.get(own).second.split(u'\n')) {
                if (l.startsWith(QLatin1String("/relay?")))
                    lines << l;
            }
            QCOMPARE(lines.size(), 2);
            relayAddress = lines.at(line);
        }
        QString convert = relayAddress;
        // The seven characters of "/relay?" become "/convert?", keeping the query and its
        // signature.
        convert.replace(0, 7, QStringLiteral("/convert?"));
        // A fresh token per row: -1 gives tried0, 0 gives tried1, 1 gives tried2.
        QCOMPARE(s.status(convert + QStringLiteral("&k=tried%1").arg(line + 1)), 403);
        // The other host's segment was never fetched.
        QCOMPARE(other.requests(), QStringList());
    }

    // A provider's password (here in a panel's path form) stays with the server:
    // not in the player page, not in a relayed playlist, not on the command line
    // of a helper, not in the log.
    void passwordStaysWithTheServer()
    {
        const QString ts =
            fixture(QStringLiteral("h264_ac-3"), fixturecodec::h264, fixturecodec::ac3);
        if (ts.isEmpty())
            QFAIL("ffmpeg or one of its encoders is missing: the test set-up installs them");
        // "pw" plus a random number in hex, unique to this run.
        const QString password =
            QStringLiteral("pw%1").arg(QRandomGenerator::global()->generate(), 0, 16);
        LoopbackHttpServer provider;
        QVERIFY(provider.listen());
        // The password as a path segment, the form some panels use.
        const QString path = QStringLiteral("/live/ali/%1/").arg(password);
        provider.setPage(path + QStringLiteral("1.ts"), readAll(ts));
        provider.setPage(path + QStringLiteral("2.m3u8"),
                         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n1.ts\n#EXT-X-ENDLIST\n");
        ListServer s(m_tmp.path());
        // Two channels on the same password path: the raw stream and a one-segment HLS playlist.
        QVERIFY(s.start("#EXTM3U\n#EXTINF:-1 tvg-id=\"raw\",Raw\n" +
                        (provider.baseUrl() + path).toUtf8() +
                        "1.ts\n#EXTINF:-1 tvg-id=\"hls\",HLS\n" +
                        (provider.baseUrl() + path).toUtf8() + "2.m3u8\n"));
        static const QRegularExpression urlRe(QStringLiteral("\"url\":\"([^\"]*)\""));
        // Neither the player page nor what the relay serves for its stream may hold the password.
        for (const QString& id : {QStringLiteral("raw"), QStringLiteral("hls")}) {
            const QString page = s.get(QStringLiteral("/wmp_player2.asp?url=") + id).second;
            QVERIFY(page.contains(QLatin1String("player-convert.js")));
            QVERIFY2(!page.contains(password), qPrintable(page));
            const QString stream =
                urlRe.match(page).captured(1).replace(QLatin1String("\\u0026"), QLatin1String("&"));
            const QString relayed = s.get(stream).second;
            QVERIFY(!relayed.isEmpty());
            QVERIFY(!relayed.contains(password));
        }
        QNetworkAccessManager network;
        // The HLS channel's conversion address, taken from its page.
        const QString convert =
            Server::convertAddress(s.get(QStringLiteral("/wmp_player2.asp?url=hls")).second);
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(s.base() + convert + QStringLiteral("&k=pw1")))));
        QSignalSpy bytes(reply.get(), &QIODevice::readyRead);
        // Bytes arriving mean the helper is running now.
        QVERIFY(bytes.wait(20000));
        // Every command line on this machine while the helper runs.
        int helpers = 0;
        // /proc entries named by digits are processes. Their cmdline holds the arguments separated
        // by NUL bytes, and a substring check still finds a password within any of them.
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!pid.front().isDigit() || !cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = cmdline.readAll();
            // pipe:0 marks a conversion helper. At least one must be seen, or the scan proved
            // nothing.
            helpers += line.contains("pipe:0") ? 1 : 0;
            QVERIFY2(!line.contains(password.toUtf8()), line.constData());
        }
        QVERIFY(helpers > 0);
        // Nor in the server's log, the conversion's end included.
        QTRY_VERIFY_WITH_TIMEOUT(
            s.log().join(u'\n').contains(QLatin1String("conversion for hls ended")), 20000);
        reply->abort();
        // The log, its end line included, never holds the password.
        QVERIFY2(!s.log().join(u'\n').contains(password), qPrintable(s.log().join(u'\n')));
    }

private:
    // A server of one list, written by the test.
    class ListServer
    {
    public:
        // The folder where the list file is written.
        explicit ListServer(const QString& folder) : m_folder(folder) {}
        bool start(const QByteArray& list)
        {
            // The list file in the folder, truncated and rewritten on each start.
            QFile file(m_folder + QStringLiteral("/list.m3u"));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write(list);
            file.close();
            auto options = ServerOptions::defaults();
            options.playlistFile = file.fileName();
            // The log callback may be called off the test thread; the mutex guards m_log here and
            // in log().
            options.log = [this](const QString& line) {
                QMutexLocker lock(&m_logMutex);
                m_log << line;
            };
            // Open access, so the test's plain requests are answered.
            return m_server.start(options, EmbeddedServer::Access::Open);
        }
        QString base() const { return m_server.baseUrl(); }
        QStringList log()
        {
            QMutexLocker lock(&m_logMutex);
            // A copy taken under the lock.
            return m_log;
        }
        // Waits up to 20 s for the reply and returns its status and body; the status is 0 when
        // none was given.
        QPair<int, QString> get(const QString& target)
        {
            std::unique_ptr<QNetworkReply> reply(
                m_network.get(QNetworkRequest(QUrl(base() + target))));
            QSignalSpy done(reply.get(), &QNetworkReply::finished);
            if (!reply->isFinished())
                done.wait(20000);
            return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    QString::fromUtf8(reply->readAll())};
        }
        // The status of an answer that may never end: read as its headers come.
        int status(const QString& target)
        {
            std::unique_ptr<QNetworkReply> reply(
                m_network.get(QNetworkRequest(QUrl(base() + target))));
            (void)QTest::qWaitFor(
                [&] {
                    return reply->isFinished() ||
                           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
                },
                20000);
            // The reply is aborted once the status is known, since its body may never end; 0 when
            // nothing came within 20 s.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->abort();
            return status;
        }

    private:
        QString m_folder;
        QNetworkAccessManager m_network;
        QMutex m_logMutex;
        QStringList m_log;
        // Declared last, so it is destroyed first, before the log and mutex its log callback
        // writes to.
        EmbeddedServer m_server;
    };

    // A server with a few channels: an endless AC-3 transport stream from a
    // provider of its own, an HLS channel, a radio and a file.
    class Server
    {
    public:
        // limit becomes maxConversions; 0 means no limit, as in the registry.
        Server(const QString& folder, int limit) : m_folder(folder), m_limit(limit) {}
        bool start()
        {
            const QString media = m_folder + QStringLiteral("/media");
            QDir().mkpath(media);
            // The provider's clip; without ffmpeg and its encoders start fails.
            if (mediaFixture(media, QStringLiteral("h264_ac3"), fixturecodec::h264,
                             fixturecodec::ac3, 3.0)
                    .isEmpty())
                return false;
            // A second embedded server serves the data folder as the provider, with no channel
            // list of its own.
            auto provider = ServerOptions::defaults();
            provider.dataDir = m_folder;
            provider.playlistFile.clear();
            if (!m_provider.start(provider, EmbeddedServer::Access::Open))
                return false;
            QFile list(m_folder + QStringLiteral("/convert.m3u"));
            if (!list.open(QIODevice::WriteOnly))
                return false;
            // tv.ts points at the provider's clip under /data/media. The other three point at
            // example hosts that are only named on pages.
            list.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"tv.ts\",TV\n" + m_provider.baseUrl().toUtf8() +
                       "/data/media/h264_ac3.live.ts\n"
                       "#EXTINF:-1 tvg-id=\"tv.hls\",HLS\nhttps://tv.example/a/index.m3u8\n"
                       "#EXTINF:-1 tvg-id=\"radyo\" radio=\"true\",Radyo\nhttps://r.example/live\n"
                       "#EXTINF:-1 tvg-id=\"klip\",Klip\nhttps://v.example/klip.mp4\n");
            list.close();
            auto options = ServerOptions::defaults();
            options.playlistFile = list.fileName();
            // The limit the conversion registry keeps for this server.
            options.maxConversions = m_limit;
            return m_server.start(options, EmbeddedServer::Access::Open);
        }
        QString base() const { return m_server.baseUrl(); }
        QPair<int, QString> get(const QString& target)
        {
            // Owned here and deleted once read.
            QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(base() + target)));
            QSignalSpy done(reply, &QNetworkReply::finished);
            if (!reply->isFinished())
                done.wait(20000);
            const QPair<int, QString> out{
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QString::fromUtf8(reply->readAll())};
            delete reply;
            return out;
        }
        // Parses the status body as JSON; anything else gives an empty object.
        QJsonObject status(const QString& token)
        {
            return QJsonDocument::fromJson(
                       get(QStringLiteral("/convert/status?k=") + token).second.toUtf8())
                .object();
        }
        static QString convertAddress(const QString& page)
        {
            // A dot does not match a newline by default, so the config must sit on one line; the
            // lazy match stops at the first </script>.
            static const QRegularExpression block(QStringLiteral(
                "<script type=\"application/json\" id=\"convert-config\">(.*?)</script>"));
            const auto m = block.match(page);
            // Empty when the page has no config block or the block has no convert key, which tests
            // read as no conversion offered.
            return m.hasMatch() ? QJsonDocument::fromJson(m.captured(1).toUtf8())
                                      .object()
                                      .value(QLatin1String("convert"))
                                      .toString()
                                : QString();
        }

    private:
        QString m_folder;
        int m_limit;
        QNetworkAccessManager m_network;
        EmbeddedServer m_provider;
        // Declared last, so it is destroyed before the provider it reads from.
        EmbeddedServer m_server;
    };

    // Calls step(200) until the conversion is over or 60 s have passed, appending what each call
    // returns. Returns whether it ended in time.
    static bool waitForOver(Conversion& conversion, QByteArray& output)
    {
        QDeadlineTimer deadline(60000);
        while (!conversion.isOver() && !deadline.hasExpired())
            output += conversion.step(200);
        return conversion.isOver();
    }
};

// A main without a GUI: an event loop for the network, servers and processes, no display needed.
QTEST_GUILESS_MAIN(TestServerConvert)
#include "tst_server_convert.moc"
