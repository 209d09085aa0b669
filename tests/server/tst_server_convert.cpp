// Conversion of streams the web engine cannot decode: the probe that reads a
// transport stream's tables, the plan made of them (convert only what must be),
// the helpers of Debian's ffmpeg that carry it out, and the server-wide limit.

#include "convert/conversion.h"
#include "convert/conversionplan.h"
#include "convert/conversionregistry.h"
#include "convert/streamprobe.h"
#include "service/embeddedserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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

struct Es
{
    int type;
    int pid;
    QByteArray descriptors;
};

// A transport packet that starts a table section on `pid`; a section longer than
// one packet goes on in the packets that follow.
QByteArray tablePackets(int pid, const QByteArray& section)
{
    QByteArray out;
    QByteArray rest = QByteArray(1, '\0') + section; // pointer field
    for (int i = 0; !rest.isEmpty(); ++i) {
        QByteArray p(188, '\xff');
        p[0] = '\x47';
        p[1] = char((i == 0 ? 0x40 : 0) | ((pid >> 8) & 0x1f));
        p[2] = char(pid & 0xff);
        p[3] = char(0x10 | (i & 0x0f));
        const QByteArray piece = rest.left(184);
        p.replace(4, piece.size(), piece);
        rest.remove(0, piece.size());
        out += p;
    }
    return out;
}

QByteArray section(int tableId, const QByteArray& body, int version = 0)
{
    const int length = 5 + body.size() + 4;
    QByteArray s;
    s += char(tableId);
    s += char(0xb0 | ((length >> 8) & 0x0f));
    s += char(length & 0xff);
    s += QByteArray::fromHex("0001");
    s += char(0xc1 | ((version & 0x1f) << 1));
    s += QByteArray::fromHex("0000");
    s += body;
    s += QByteArray::fromHex("00000000"); // CRC: not what the probe reads
    return s;
}

QByteArray pat(int pmtPid)
{
    QByteArray body = QByteArray::fromHex("0000e010"); // the network table, skipped
    body += QByteArray::fromHex("0001");
    body += char(0xe0 | ((pmtPid >> 8) & 0x1f));
    body += char(pmtPid & 0xff);
    return tablePackets(0, section(0x00, body));
}

QByteArray pmt(int pmtPid, const QList<Es>& streams, int version = 0)
{
    QByteArray body = QByteArray::fromHex("e100f000"); // PCR pid 0x100, no programme info
    for (const Es& es : streams) {
        body += char(es.type);
        body += char(0xe0 | ((es.pid >> 8) & 0x1f));
        body += char(es.pid & 0xff);
        body += char(0xf0 | ((es.descriptors.size() >> 8) & 0x0f));
        body += char(es.descriptors.size() & 0xff);
        body += es.descriptors;
    }
    return tablePackets(pmtPid, section(0x02, body, version));
}

QByteArray descriptor(int tag, const QByteArray& data = {})
{
    return QByteArray(1, char(tag)) + QByteArray(1, char(data.size())) + data;
}

QList<Codec> codecsOf(const StreamProbe& probe)
{
    QList<Codec> out;
    for (const auto& es : probe.streams())
        out << es.codec;
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestServerConvert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

    QString fixture(const QString& name, const QString& video, const QString& audio)
    {
        return mediaFixture(m_tmp.path(), name, video, audio, 3.0);
    }

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    void probeReadsTheProgrammeTable_data()
    {
        QTest::addColumn<QList<Es>>("streams");
        QTest::addColumn<QList<Codec>>("codecs");
        QTest::newRow("h264 aac") << QList<Es>{{0x1b, 0x100, {}}, {0x0f, 0x101, {}}}
                                  << QList<Codec>{Codec::H264, Codec::Aac};
        QTest::newRow("mpeg-2 mp2") << QList<Es>{{0x02, 0x100, {}}, {0x04, 0x101, {}}}
                                    << QList<Codec>{Codec::Mpeg2Video, Codec::Mp2};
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
        QTest::newRow("registration ids") << QList<Es>{{0x06, 0x100, descriptor(0x05, "HEVC")},
                                                       {0x06, 0x101, descriptor(0x05, "EAC3")}}
                                          << QList<Codec>{Codec::Hevc, Codec::Eac3};
        QTest::newRow("teletext is no audio")
            << QList<Es>{{0x1b, 0x100, {}}, {0x06, 0x102, descriptor(0x56, "tur\x09\x00")}}
            << QList<Codec>{Codec::H264, Codec::Other};
        // A table longer than one packet: many languages' descriptors.
        QByteArray many;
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
        for (const int piece : {int(ts.size()), 7, 1}) {
            StreamProbe probe;
            for (qsizetype at = 0; at < ts.size(); at += piece)
                probe.feed(QByteArrayView(ts).sliced(at, qMin<qsizetype>(piece, ts.size() - at)));
            QCOMPARE(probe.state(), StreamProbe::State::Found);
            QCOMPARE(codecsOf(probe), codecs);
            QCOMPARE(probe.streams().first().pid, streams.first().pid);
            QCOMPARE(probe.tableVersions(), 1);
        }
    }

    void probeRefusesWhatIsNoTransportStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QByteArray page = "<!DOCTYPE html><html><body>Giriş yapın</body></html>\n";
        while (page.size() < 70000)
            page += page;
        QTest::newRow("web page") << page << int(StreamProbe::State::NotTransportStream);
        QTest::newRow("playlist") << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n").repeated(4000)
                                  << int(StreamProbe::State::NotTransportStream);
        // A sync byte every 188 bytes and nothing else: packets, but no tables yet.
        QByteArray empty(188 * 400, '\0');
        for (int i = 0; i < empty.size(); i += 188)
            empty[i] = '\x47';
        QTest::newRow("packets without tables") << empty << int(StreamProbe::State::Searching);
        QTest::newRow("a few bytes")
            << QByteArray("\x47\x40\x00") << int(StreamProbe::State::Searching);
    }
    void probeRefusesWhatIsNoTransportStream()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        const auto probe = StreamProbe::of(bytes);
        QCOMPARE(int(probe.state()), state);
        QVERIFY(probe.streams().isEmpty());
    }

    // A provider that switches the channel's codecs midway: the new table counts.
    void probeNoticesChangedCodecs()
    {
        StreamProbe probe;
        probe.feed(pat(0x1000) + pmt(0x1000, {{0x1b, 0x100, {}}, {0x0f, 0x101, {}}}));
        // The same table again (tables repeat every few tenths of a second).
        probe.feed(pmt(0x1000, {{0x1b, 0x100, {}}, {0x0f, 0x101, {}}}));
        QCOMPARE(probe.tableVersions(), 1);
        probe.feed(pmt(0x1000, {{0x24, 0x100, {}}, {0x81, 0x101, {}}}, 1));
        QCOMPARE(probe.tableVersions(), 2);
        QCOMPARE(codecsOf(probe), (QList<Codec>{Codec::Hevc, Codec::Ac3}));
    }

    // What ffmpeg itself writes, as providers' encoders do.
    void probeReadsRealStreams_data()
    {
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
        const QString path =
            fixture(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'), video, audio);
        if (path.isEmpty())
            QSKIP("ffmpeg missing");
        const auto probe = StreamProbe::of(readAll(path));
        QCOMPARE(probe.state(), StreamProbe::State::Found);
        QCOMPARE(codecsOf(probe), codecs);
    }

    void planConvertsOnlyWhatMust_data()
    {
        QTest::addColumn<QList<Codec>>("codecs");
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        QTest::addColumn<bool>("mustKeepUp");
        QTest::addColumn<QString>("named");
        using S = ConversionPlan::Step;
        QTest::newRow("h264 aac: nothing")
            << QList<Codec>{Codec::H264, Codec::Aac} << int(S::Copy) << int(S::Copy) << false << "";
        QTest::newRow("h264 ac-3: sound only")
            << QList<Codec>{Codec::H264, Codec::Ac3} << int(S::Copy) << int(S::Convert) << false
            << "AC-3 (Dolby Digital)";
        QTest::newRow("h264 e-ac-3: sound only")
            << QList<Codec>{Codec::H264, Codec::Eac3} << int(S::Copy) << int(S::Convert) << false
            << "E-AC-3 (Dolby Digital Plus)";
        QTest::newRow("mpeg-2 mp2: picture only")
            << QList<Codec>{Codec::Mpeg2Video, Codec::Mp2} << int(S::Convert) << int(S::Copy)
            << false << "MPEG-2";
        QTest::newRow("hevc aac: picture, measured")
            << QList<Codec>{Codec::Hevc, Codec::Aac} << int(S::Convert) << int(S::Copy) << true
            << "HEVC (H.265)";
        QTest::newRow("hevc dts: both, the picture named")
            << QList<Codec>{Codec::Hevc, Codec::Dts} << int(S::Convert) << int(S::Convert) << true
            << "HEVC (H.265)";
        QTest::newRow("second audio is not taken")
            << QList<Codec>{Codec::H264, Codec::Aac, Codec::Ac3} << int(S::Copy) << int(S::Copy)
            << false << "";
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
        const QStringList args = plan.arguments({});
        // Each kept stream is copied bit for bit, each converted one gets its encoder.
        QCOMPARE(args.contains(QStringLiteral("libx264")),
                 video == int(ConversionPlan::Step::Convert));
        QCOMPARE(args.join(u' ').contains(QLatin1String("-c:a aac")),
                 audio == int(ConversionPlan::Step::Convert));
        QCOMPARE(args.join(u' ').contains(QLatin1String("-c:v copy")),
                 video == int(ConversionPlan::Step::Copy));
        QCOMPARE(args.count(QStringLiteral("-map")),
                 int(video != int(ConversionPlan::Step::None)) +
                     int(audio != int(ConversionPlan::Step::None)));
        QCOMPARE(args.last(), QStringLiteral("pipe:1"));
    }

    // The reader helper never reads files of this machine, whatever a playlist names.
    void sourceReadsTheNetworkOnly()
    {
        const QStringList args =
            sourceArguments(QStringLiteral("http://tv.example/a.m3u8"), QStringLiteral("Agent 1"),
                            QStringLiteral("http://tv.example/"));
        const qsizetype at = args.indexOf(QStringLiteral("-protocol_whitelist"));
        QVERIFY(at >= 0);
        QVERIFY(!args.at(at + 1).split(u',').contains(QStringLiteral("file")));
        QCOMPARE(args.at(args.indexOf(QStringLiteral("-user_agent")) + 1),
                 QStringLiteral("Agent 1"));
        QCOMPARE(args.at(args.indexOf(QStringLiteral("-referer")) + 1),
                 QStringLiteral("http://tv.example/"));
        QVERIFY(args.indexOf(QStringLiteral("-i")) < args.indexOf(QStringLiteral("-map")));
    }

    // The helpers for real: what comes out is what the engine decodes, with only
    // the parts converted that had to be; bad input ends with its reason.
    void conversionRuns_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<double>("cores");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<Codec>>("out");
        using St = Conversion::State;
        QTest::newRow("h264 ac-3") << fixturecodec::h264 << fixturecodec::ac3 << 1.0
                                   << int(St::Dropped) << QList<Codec>{Codec::H264, Codec::Aac};
        QTest::newRow("mpeg-2 mp2") << fixturecodec::mpeg2 << fixturecodec::mp2 << 1.0
                                    << int(St::Dropped) << QList<Codec>{Codec::H264, Codec::Mp2};
        QTest::newRow("no sound") << fixturecodec::mpeg2 << QString() << 1.0 << int(St::Dropped)
                                  << QList<Codec>{Codec::H264};
        // A machine far too slow for HEVC: given up over the first seconds.
        QTest::newRow("hevc too slow") << fixturecodec::hevc << fixturecodec::aac << 0.001
                                       << int(St::TooSlow) << QList<Codec>{};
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
        if (video == QLatin1String("change")) {
            const QString first =
                fixture(QStringLiteral("h264_ac-3"), fixturecodec::h264, fixturecodec::ac3);
            const QString second =
                fixture(QStringLiteral("hevc_aac"), fixturecodec::hevc, fixturecodec::aac);
            if (first.isEmpty() || second.isEmpty())
                QSKIP("ffmpeg missing");
            input = readAll(first) + readAll(second);
        } else if (video.isEmpty() && audio.isEmpty()) {
            input =
                QByteArray("<html><body>Hesabınız askıya alındı</body></html>\n").repeated(3000);
        } else {
            const QString path = fixture(
                QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'), video, audio);
            if (path.isEmpty())
                QSKIP("ffmpeg missing");
            input = readAll(path);
        }
        LoopbackHttpServer provider;
        QVERIFY(provider.listen());
        provider.setPage(QStringLiteral("/live.ts"), input);
        Conversion conversion(provider.baseUrl() + QStringLiteral("/live.ts"),
                              QStringLiteral("Test Agent"), QString(),
                              {QStringLiteral("ffmpeg"), cores});
        QByteArray output;
        QVERIFY(waitForOver(conversion, output));
        QVERIFY2(int(conversion.state()) == state, qPrintable(conversion.why()));
        QCOMPARE(conversion.sourcePid(), 0);
        QCOMPARE(conversion.converterPid(), 0);
        if (out.isEmpty())
            return;
        QVERIFY(conversion.firstByteMs() >= 0);
        const auto probe = StreamProbe::of(output);
        QCOMPARE(probe.state(), StreamProbe::State::Found);
        QCOMPARE(codecsOf(probe), out);
        QVERIFY2(conversion.mediaSeconds() > 2.0,
                 qPrintable(QString::number(conversion.mediaSeconds())));
    }

    void registryKeepsToTheLimit_data()
    {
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
        if (admitted < viewers) {
            const QString last = QStringLiteral("viewer%1").arg(viewers - 1);
            QCOMPARE(registry.status(last)->state, QStringLiteral("busy"));
            QVERIFY(registry.status(last)->final);
            // One leaves: the next viewer gets the place.
            registry.finish(QStringLiteral("viewer0"), {QStringLiteral("left"), {}, false});
            QVERIFY(registry.begin(last));
        }
        // The same page's token twice at once is one viewer, not two.
        QVERIFY(!registry.begin(QStringLiteral("viewer1")));
        QVERIFY(!ConversionRegistry::isToken(QStringLiteral("a/b")));
        QVERIFY(!ConversionRegistry::isToken(QString()));
        QVERIFY(!ConversionRegistry::isToken(QString(41, u'a')));
    }

    // The player page names a conversion address for television channels whose
    // codecs the page finds out only as it plays; never for radio or files.
    void pageOffersConversion_data()
    {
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
        Server s(m_tmp.path(), 0);
        QVERIFY(s.start());
        const QString page = s.get(QStringLiteral("/wmp_player2.asp?url=") + id).second;
        QCOMPARE(page.contains(QLatin1String("player-convert.js")), offered);
        QCOMPARE(!Server::convertAddress(page).isEmpty(), offered);
    }

    // Addresses are the server's own, signed; beyond the limit a viewer is told
    // so; the page that started a conversion ends it when it goes.
    void conversionAddressesAndLimit()
    {
        Server s(m_tmp.path(), 1);
        QVERIFY(s.start());
        const QString address =
            Server::convertAddress(s.get(QStringLiteral("/wmp_player2.asp?url=tv.ts")).second);
        QVERIFY2(address.startsWith(QLatin1String("/convert?c=tv.ts&u=")), qPrintable(address));
        QString forged = address;
        forged.replace(QRegularExpression(QStringLiteral("s=[0-9a-f]")), QStringLiteral("s=x"));
        QCOMPARE(s.get(forged + QStringLiteral("&k=forged")).first, 403);
        QCOMPARE(s.get(address).first, 400); // no token: nobody could ask how it went

        // One place: the first viewer streams, the second is refused and told why.
        QNetworkAccessManager network;
        QNetworkReply* first = network.get(QNetworkRequest(QUrl(s.base() + address + "&k=one")));
        QSignalSpy bytes(first, &QIODevice::readyRead);
        QVERIFY(bytes.wait(20000));
        QCOMPARE(s.get(address + QStringLiteral("&k=two")).first, 503);
        QCOMPARE(s.status(QStringLiteral("two")).value(QLatin1String("state")).toString(),
                 QStringLiteral("busy"));
        QVERIFY(s.status(QStringLiteral("two")).value(QLatin1String("final")).toBool());
        QCOMPARE(s.status(QStringLiteral("one")).value(QLatin1String("state")).toString(),
                 QStringLiteral("running"));
        QCOMPARE(s.status(QStringLiteral("one")).value(QLatin1String("codec")).toString(),
                 QStringLiteral("AC-3 (Dolby Digital)"));

        // Its page goes: the conversion ends although the connection stays open,
        // and the place is free again.
        QCOMPARE(s.get(QStringLiteral("/convert/stop?k=one")).first, 204);
        QSignalSpy finished(first, &QNetworkReply::finished);
        QVERIFY(first->isFinished() || finished.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(
            s.status(QStringLiteral("one")).value(QLatin1String("state")).toString(),
            QStringLiteral("left"), 5000);
        QNetworkReply* third = network.get(QNetworkRequest(QUrl(s.base() + address + "&k=three")));
        QSignalSpy thirdBytes(third, &QIODevice::readyRead);
        QVERIFY(thirdBytes.wait(20000));
        third->abort();
        delete first;
        delete third;
    }

private:
    // A server with a few channels: an endless AC-3 transport stream from a
    // provider of its own, an HLS channel, a radio and a file.
    class Server
    {
    public:
        Server(const QString& folder, int limit) : m_folder(folder), m_limit(limit) {}
        bool start()
        {
            const QString media = m_folder + QStringLiteral("/media");
            QDir().mkpath(media);
            if (mediaFixture(media, QStringLiteral("h264_ac3"), fixturecodec::h264,
                             fixturecodec::ac3, 3.0)
                    .isEmpty())
                return false;
            auto provider = ServerOptions::defaults();
            provider.dataDir = m_folder;
            provider.playlistFile.clear();
            if (!m_provider.start(provider, EmbeddedServer::Access::Open))
                return false;
            QFile list(m_folder + QStringLiteral("/convert.m3u"));
            if (!list.open(QIODevice::WriteOnly))
                return false;
            list.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"tv.ts\",TV\n" + m_provider.baseUrl().toUtf8() +
                       "/data/media/h264_ac3.live.ts\n"
                       "#EXTINF:-1 tvg-id=\"tv.hls\",HLS\nhttps://tv.example/a/index.m3u8\n"
                       "#EXTINF:-1 tvg-id=\"radyo\" radio=\"true\",Radyo\nhttps://r.example/live\n"
                       "#EXTINF:-1 tvg-id=\"klip\",Klip\nhttps://v.example/klip.mp4\n");
            list.close();
            auto options = ServerOptions::defaults();
            options.playlistFile = list.fileName();
            options.maxConversions = m_limit;
            return m_server.start(options, EmbeddedServer::Access::Open);
        }
        QString base() const { return m_server.baseUrl(); }
        QPair<int, QString> get(const QString& target)
        {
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
        QJsonObject status(const QString& token)
        {
            return QJsonDocument::fromJson(
                       get(QStringLiteral("/convert/status?k=") + token).second.toUtf8())
                .object();
        }
        static QString convertAddress(const QString& page)
        {
            static const QRegularExpression block(QStringLiteral(
                "<script type=\"application/json\" id=\"convert-config\">(.*?)</script>"));
            const auto m = block.match(page);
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
        EmbeddedServer m_server;
    };

    static bool waitForOver(Conversion& conversion, QByteArray& output)
    {
        QDeadlineTimer deadline(60000);
        while (!conversion.isOver() && !deadline.hasExpired())
            output += conversion.step(200);
        return conversion.isOver();
    }
};

QTEST_GUILESS_MAIN(TestServerConvert)
#include "tst_server_convert.moc"
