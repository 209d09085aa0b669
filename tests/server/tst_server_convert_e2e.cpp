// Channels the web engine cannot decode, in the real engine, from a loopback
// provider that sends endless MPEG-TS: AC-3, E-AC-3 and MPEG-2 channels play
// with picture and sound through the server's conversion, an SD HEVC channel
// too; where this machine is (made) too slow for HEVC the player says so and
// offers an outside player; a killed helper is replaced without a click; an
// H.264 + AAC channel is never converted; no helper outlives its server.

#include "service/embeddedserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <csignal>
#include <unistd.h>

#include "support/e2epages.h"
#include "support/mediafixtures.h"
#include "support/standaloneserver.h"

using namespace zavrek;
using namespace zavrek::server;

namespace {

// The helpers a process started (ffmpeg children), as "pid" strings.
// The ffmpeg helpers a process started: its children, or where a helper is locked
// in, the children of its lock (bubblewrap, which runs a process of its own in the
// helper's namespace).
QStringList helpersOf(qint64 parent)
{
    struct Entry
    {
        qint64 parent;
        QByteArray name;
    };
    QHash<QString, Entry> processes;
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : entries) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // A helper killed with its parent may wait as a zombie for whoever reaps it.
        if (fields.size() > 1 && fields[0] != "Z")
            processes.insert(pid, {fields[1].toLongLong(), text.mid(open + 1, close - open - 1)});
    }
    QStringList out;
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        if (it->name != "ffmpeg")
            continue;
        qint64 above = it->parent;
        for (int depth = 0; depth < 3 && above != parent; ++depth) {
            const auto lock = processes.constFind(QString::number(above));
            if (lock == processes.cend() || lock->name != "bwrap")
                break;
            above = lock->parent;
        }
        if (above == parent)
            out << it.key();
    }
    return out;
}

bool alive(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

class TestServerConvertE2e : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    // The provider: the server's own endless form of a file ("x.live.ts"),
    // which sends the file over and over with its clock moved on.
    EmbeddedServer m_provider;
    EmbeddedServer m_server;
    // A server on a machine far too slow for HEVC.
    EmbeddedServer m_slow;
    QString m_playlist;
    std::unique_ptr<QWebEngineView> m_player;

    QString state()
    {
        return runJs(*m_player, QStringLiteral("window.zavrekPlayer.state")).toString();
    }
    QString dump()
    {
        return runJs(*m_player, QStringLiteral("JSON.stringify(window.zavrekPlayer)")).toString();
    }
    double counter(const char* name)
    {
        return runJs(*m_player,
                     QStringLiteral("document.getElementById('media').%1").arg(QLatin1String(name)))
            .toDouble();
    }
    // Picture and sound both decoded, every two seconds for `seconds` of playback.
    void checkPictureAndSound(int seconds)
    {
        const QString time = QStringLiteral("document.getElementById('media').currentTime");
        for (int window = 0; window < seconds / 2; ++window) {
            const double audio = counter("webkitAudioDecodedByteCount");
            const double video = counter("webkitVideoDecodedByteCount");
            const double at = runJs(*m_player, time).toDouble();
            QVERIFY2(waitFor([&] { return runJs(*m_player, time).toDouble() > at + 2.0; }, 15000),
                     qPrintable(dump()));
            QVERIFY2(counter("webkitAudioDecodedByteCount") > audio, qPrintable(dump()));
            QVERIFY2(counter("webkitVideoDecodedByteCount") > video, qPrintable(dump()));
        }
    }
    void play(const QString& base, const QString& id)
    {
        QVERIFY(loadPage(*m_player, base + QStringLiteral("/wmp_player2.asp?url=") + id, 15000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        const QString media = m_tmp.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(media));
        struct Fixture
        {
            const char* name;
            QString video, audio, size;
        };
        const QList<Fixture> fixtures = {
            {"h264_aac", fixturecodec::h264, fixturecodec::aac, QStringLiteral("320x240")},
            {"h264_mp2", fixturecodec::h264, fixturecodec::mp2, QStringLiteral("320x240")},
            {"h264_ac3", fixturecodec::h264, fixturecodec::ac3, QStringLiteral("320x240")},
            {"h264_eac3", fixturecodec::h264, fixturecodec::eac3, QStringLiteral("320x240")},
            {"mpeg2_mp2", fixturecodec::mpeg2, fixturecodec::mp2, QStringLiteral("480x270")},
            {"hevc_aac", fixturecodec::hevc, fixturecodec::aac, QStringLiteral("480x270")},
        };
        QByteArray list = "#EXTM3U\n";
        for (const auto& f : fixtures) {
            if (mediaFixture(media, QLatin1String(f.name), f.video, f.audio, 6.0, f.size).isEmpty())
                QFAIL("ffmpeg cannot make the test streams: its encoders are part of the "
                      "test set-up");
        }
        // HLS too: two-second segments of the HEVC stream, which the provider
        // serves as a sliding live window ("live.m3u8" beside "loop.m3u8").
        const QString hls = m_tmp.filePath(QStringLiteral("media/hevc_hls"));
        QVERIFY(QDir().mkpath(hls));
        QProcess segmenter;
        segmenter.start(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
             QStringLiteral("-i"), media + QStringLiteral("/hevc_aac.ts"), QStringLiteral("-c"),
             QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("hls"),
             QStringLiteral("-hls_time"), QStringLiteral("2"), QStringLiteral("-hls_list_size"),
             QStringLiteral("0"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
             QStringLiteral("-hls_segment_filename"), hls + QStringLiteral("/seg%03d.ts"),
             hls + QStringLiteral("/loop.m3u8")});
        QVERIFY(segmenter.waitForFinished(60000) && segmenter.exitCode() == 0);
        auto providerOptions = ServerOptions::defaults();
        providerOptions.dataDir = m_tmp.path();
        providerOptions.playlistFile.clear();
        QVERIFY(m_provider.start(providerOptions, EmbeddedServer::Access::Open));
        for (const auto& f : fixtures) {
            list += QByteArray("#EXTINF:-1 tvg-id=\"") + f.name + "\"," + f.name + "\n" +
                    m_provider.baseUrl().toUtf8() + "/data/media/" + f.name + ".live.ts\n";
        }
        list += "#EXTINF:-1 tvg-id=\"hevc_hls\",hevc_hls\n" + m_provider.baseUrl().toUtf8() +
                "/data/media/hevc_hls/live.m3u8\n";
        QFile file(m_tmp.filePath(QStringLiteral("channels.m3u")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
        file.close();
        m_playlist = file.fileName();

        auto options = ServerOptions::defaults();
        options.playlistFile = m_playlist;
        QVERIFY(m_server.start(options, EmbeddedServer::Access::Open));
        options.conversion.cores = 0.001;
        QVERIFY(m_slow.start(options, EmbeddedServer::Access::Open));
        m_player = std::make_unique<QWebEngineView>();
        m_player->setGeometry(10, 10, 468, 370);
        m_player->show();
    }

    void cleanupTestCase()
    {
        m_player.reset();
        m_server.stop();
        m_slow.stop();
        m_provider.stop();
    }

    void convertedChannelPlays_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("reason");
        QTest::newRow("h264 ac-3") << "h264_ac3"
                                   << "ac-3";
        QTest::newRow("h264 e-ac-3") << "h264_eac3"
                                     << "ec-3";
        QTest::newRow("mpeg-2 mp2") << "mpeg2_mp2"
                                    << "";
        QTest::newRow("sd hevc") << "hevc_aac"
                                 << "hvc1";
        QTest::newRow("sd hevc over hls") << "hevc_hls"
                                          << "hls";
    }
    void convertedChannelPlays()
    {
        QFETCH(QString, id);
        QFETCH(QString, reason);
        QElapsedTimer opened;
        opened.start();
        play(m_server.baseUrl(), id);
        QVERIFY2(waitFor(
                     [&] {
                         return state() == QLatin1String("playing") &&
                                runJs(*m_player, QStringLiteral("window.zavrekPlayer.converted"))
                                    .toBool();
                     },
                     45000),
                 qPrintable(dump()));
        // For the README's figure of what a conversion adds to the start.
        qInfo("%s plays converted %lld ms after the page opened", qPrintable(id), opened.elapsed());
        // Why the page asked for a conversion: what the engine said it lacks.
        QVERIFY2(runJs(*m_player, QStringLiteral("window.zavrekPlayer.convertReason"))
                     .toString()
                     .contains(reason),
                 qPrintable(dump()));
        checkPictureAndSound(10);
    }

    // What the engine plays itself costs no conversion.
    void playsDirectly_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("h264 aac") << "h264_aac";
        QTest::newRow("h264 mp2") << "h264_mp2";
    }
    void playsDirectly()
    {
        QFETCH(QString, id);
        play(m_server.baseUrl(), id);
        QVERIFY2(waitFor([&] { return state() == QLatin1String("playing"); }, 20000),
                 qPrintable(dump()));
        checkPictureAndSound(6);
        QVERIFY2(!runJs(*m_player, QStringLiteral("window.zavrekPlayer.converted")).toBool(),
                 qPrintable(dump()));
        QVERIFY2(helpersOf(::getpid()).isEmpty(), qPrintable(helpersOf(::getpid()).join(u' ')));
    }

    void tooSlowHevcIsSaidWithItsCodec()
    {
        play(m_slow.baseUrl(), QStringLiteral("hevc_aac"));
        const QString message = QStringLiteral("document.getElementById('msg').innerText");
        QVERIFY2(waitFor(
                     [&] {
                         return runJs(*m_player, message)
                             .toString()
                             .contains(QLatin1String("HEVC (H.265)"));
                     },
                     10000),
                 qPrintable(dump()));
        QCOMPARE(state(), QStringLiteral("unsupported"));
        QVERIFY2(runJs(*m_player, message).toString().contains(QLatin1String("hızlı")) ||
                     runJs(*m_player, message).toString().contains(QLatin1String("fast enough")),
                 qPrintable(runJs(*m_player, message).toString()));
        QVERIFY(runJs(*m_player, QStringLiteral("!!document.getElementById('external')")).toBool());
        // The helpers are gone with the conversion.
        QTRY_VERIFY_WITH_TIMEOUT(helpersOf(::getpid()).isEmpty(), 5000);
    }

    // A helper that dies (a decoder's crash, the OOM killer) ends the stream; the
    // player starts a new conversion by itself.
    void killedHelperIsReplaced()
    {
        play(m_server.baseUrl(), QStringLiteral("h264_ac3"));
        QVERIFY2(waitFor(
                     [&] {
                         return state() == QLatin1String("playing") &&
                                runJs(*m_player, QStringLiteral("window.zavrekPlayer.converted"))
                                    .toBool();
                     },
                     30000),
                 qPrintable(dump()));
        const QStringList helpers = helpersOf(::getpid());
        QCOMPARE(helpers.size(), 1); // the converter: the server reads a raw stream itself
        for (const QString& pid : helpers)
            ::kill(pid.toInt(), SIGKILL);
        QVERIFY2(waitFor(
                     [&] {
                         return runJs(*m_player, QStringLiteral("window.zavrekPlayer.restarts"))
                                    .toInt() > 0;
                     },
                     30000),
                 qPrintable(dump()));
        QVERIFY2(waitFor([&] { return state() == QLatin1String("playing"); }, 30000),
                 qPrintable(dump()));
        checkPictureAndSound(4);
        const QStringList now = helpersOf(::getpid());
        QCOMPARE(now.size(), 1);
        for (const QString& pid : helpers)
            QVERIFY(!now.contains(pid));
    }

    // A viewer who leaves takes the conversion with them; a stopping server ends
    // every helper before it returns.
    void helpersEndWithViewerAndServer()
    {
        play(m_server.baseUrl(), QStringLiteral("h264_eac3"));
        QVERIFY2(waitFor([&] { return helpersOf(::getpid()).size() == 1; }, 30000),
                 qPrintable(dump()));
        QVERIFY(loadPage(*m_player, QStringLiteral("about:blank"), 15000));
        QTRY_VERIFY_WITH_TIMEOUT(helpersOf(::getpid()).isEmpty(), 10000);

        play(m_server.baseUrl(), QStringLiteral("h264_eac3"));
        QVERIFY2(waitFor([&] { return helpersOf(::getpid()).size() == 1; }, 30000),
                 qPrintable(dump()));
        const QStringList helpers = helpersOf(::getpid());
        m_server.stop();
        for (const QString& pid : helpers)
            QVERIFY2(!alive(pid), qPrintable(pid));
    }

    // Killed at once, the standalone server leaves no helper behind: the kernel
    // ends them with it.
    void killedServerLeavesNoHelper()
    {
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        const quint16 port = startStandaloneServer(server, QStringLiteral(ZAVREK_SERVER_BIN),
                                                   {QStringLiteral("--playlist"), m_playlist});
        QVERIFY(port);
        // HLS: the server reads the playlist itself, one helper converts.
        play(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("hevc_hls"));
        QVERIFY2(waitFor([&] { return helpersOf(server.processId()).size() == 1; }, 30000),
                 qPrintable(dump()));
        const QStringList helpers = helpersOf(server.processId());
        server.kill();
        QVERIFY(server.waitForFinished(5000));
        for (const QString& pid : helpers)
            QVERIFY2(waitFor([&] { return !alive(pid); }, 5000), qPrintable(pid));
        QVERIFY(loadPage(*m_player, QStringLiteral("about:blank"), 15000));
    }
};

int main(int argc, char** argv)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Sound plays without a click, as in the program.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-features=MediaSessionService,HardwareMediaKeyHandling "
            "--autoplay-policy=no-user-gesture-required");
    QApplication app(argc, argv);
    TestServerConvertE2e test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_server_convert_e2e.moc"
