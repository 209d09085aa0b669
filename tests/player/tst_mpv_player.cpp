/*
 * Drives the real mpv, with null audio and video output, against MediaHttpServer serving a
 * generated MPEG-TS file and an HLS copy of it over loopback. initTestCase builds the media once
 * and starts the server; each test makes a fresh MpvPlayer through player(), and cleanup destroys
 * it afterwards. startedAndLoaded waits for the process to run, loads an address and waits until
 * playback has passed a given position. The same executable also serves as a child program: when
 * childMode is set in the environment, main runs childMain instead of the tests, which lets
 * leavesNoProcessBehind kill a program that owns a running mpv.
 */
#include "player/mpvplayer.h"
#include "support/mediafixtures.h"
#include "support/waitfor.h"
#include "tst_mpv_player_http.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include <cstdio>
#include <memory>

// The real mpv, with no sound card or screen, playing from a loopback server.
namespace {
// Null outputs let mpv decode and advance time without a sound card or a display.
MpvOptions nullOutputs()
{
    MpvOptions options;
    options.audioOutput = QStringLiteral("null");
    options.videoOutput = QStringLiteral("null");
    return options;
}

bool processExists(qint64 pid)
{
    // Signal 0 only checks whether the pid can be signalled; pids of 0 or below are refused first
    // because kill treats them as process groups.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

QByteArray commandLineOf(qint64 pid)
{
    // An empty result is read as the process being gone: a zombie still answers kill(pid, 0), but
    // its cmdline reads empty.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Name of an environment variable; when set, main runs childMain and the value is the address the
// child plays.
constexpr char childMode[] = "ZAVREK_MPV_PLAYER_CHILD";
} // namespace

// Lets Seek serve as a QTest data column in seekLands_data.
Q_DECLARE_METATYPE(MpvPlayer::Seek)

class TestMpvPlayer final : public QObject
{
    Q_OBJECT

private:
    // Holds the generated media for the whole run; the HTTP server serves its files.
    QTemporaryDir m_media;
    std::unique_ptr<MediaHttpServer> m_http;
    // Replaced by each player() call and reset in cleanup, so no mpv outlives its test.
    std::unique_ptr<MpvPlayer> m_player;

    // A started player whose socket answers.
    MpvPlayer& player()
    {
        // Any earlier player is destroyed when this one replaces it.
        m_player = std::make_unique<MpvPlayer>(nullOutputs());
        m_player->start();
        return *m_player;
    }
    // from is a position in seconds that must be passed, so the call returns only once playback
    // has really advanced, not merely started.
    bool startedAndLoaded(MpvPlayer& player, const QString& path, double from = 0.3)
    {
        if (!waitFor([&] { return player.state().running; }, 20000))
            return false;
        if (!player.load(QUrl(m_http->url(path))))
            return false;
        return waitFor([&] { return player.state().playing() && player.state().position > from; },
                       30000);
    }

private slots:
    void initTestCase()
    {
        // Fails the whole run early, with a hint for installing it, when mpv is not on the PATH.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty(),
                 "mpv is missing: ./scripts/install-packages.sh test");
        QVERIFY(m_media.isValid());
        // A 20-second H.264 and AAC fixture; plays() expects a duration between 19 and 21 seconds
        // from it.
        const QString file = mediaFixture(m_media.path(), QStringLiteral("film"),
                                          fixturecodec::h264, fixturecodec::aac, 20.0);
        QVERIFY(!file.isEmpty());
        QVERIFY(QDir(m_media.path()).mkpath(QStringLiteral("hls")));
        QProcess ffmpeg;
        // Copies the streams into 2-second HLS segments without re-encoding; -hls_list_size 0
        // keeps every segment in the playlist, so it covers the whole file.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                      QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-c"),
                      QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("hls"),
                      QStringLiteral("-hls_time"), QStringLiteral("2"),
                      QStringLiteral("-hls_list_size"), QStringLiteral("0"),
                      QDir(m_media.path()).filePath(QStringLiteral("hls/index.m3u8"))});
        QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
        // The server's root is the media folder, so /film.ts and /hls/index.m3u8 map to the files
        // made above.
        m_http = std::make_unique<MediaHttpServer>(m_media.path());
        QVERIFY(m_http->listen());
    }

    void cleanup() { m_player.reset(); }

    // What plays advances, and its length and tracks are known.
    void plays_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("MPEG-TS file") << QStringLiteral("/film.ts");
        QTest::newRow("HLS") << QStringLiteral("/hls/index.m3u8");
    }
    void plays()
    {
        QFETCH(QString, path);
        MpvPlayer& p = player();
        QSignalSpy loaded(&p, &MpvPlayer::fileLoaded);
        QVERIFY(startedAndLoaded(p, path));
        // The position must then move more than a second past where the load ended.
        const double first = p.state().position;
        QVERIFY2(waitFor([&] { return p.state().position > first + 1.0; }, 15000),
                 qPrintable(QString::number(p.state().position)));
        // fileLoaded must fire exactly once for a single load.
        QCOMPARE(loaded.count(), 1);
        QVERIFY2(p.state().duration > 19.0 && p.state().duration < 21.0,
                 qPrintable(QString::number(p.state().duration)));
        // The video codec only has to contain 264, leaving room in how the H.264 name is spelled.
        QCOMPARE(p.state().videoCodec.contains(QStringLiteral("264")), true);
        QCOMPARE(p.state().audioCodec, QStringLiteral("aac"));
        QStringList types;
        for (const MpvTrack& track : p.state().tracks)
            types << track.type;
        types.sort();
        QCOMPARE(types, (QStringList{QStringLiteral("audio"), QStringLiteral("video")}));
        QVERIFY(!p.state().buffering);
    }

    // Paused, the position stays where it was; played again, it moves on.
    void pauseHoldsThePosition()
    {
        MpvPlayer& p = player();
        QVERIFY(startedAndLoaded(p, QStringLiteral("/film.ts")));
        p.pause();
        QVERIFY(waitFor([&] { return p.state().paused; }, 5000));
        QVERIFY(!p.state().playing());
        // Lets any position update still in flight arrive before the held value is read.
        QTest::qWait(300);
        const double held = p.state().position;
        QTest::qWait(1500);
        // Exact equality: after 1.5 s paused, not even a fraction of a second may have passed.
        QCOMPARE(p.state().position, held);
        p.togglePause();
        QVERIFY(waitFor([&] { return p.state().position > held + 0.5; }, 10000));
        QVERIFY(p.state().playing());
    }

    void seekLands_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<MpvPlayer::Seek>("how");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        // Each row gives a range, since a seek may settle near the target rather than on it: an
        // absolute seek to 12 may land anywhere from 11.5 to 14.0.
        QTest::newRow("to 12 s") << 12.0 << MpvPlayer::Seek::Absolute << 11.5 << 14.0;
        QTest::newRow("10 s ahead") << 10.0 << MpvPlayer::Seek::Relative << 9.5 << 13.5;
        // Moving back 60 s from about 0.5 s would go below zero; the player must end up near the
        // start, between 0 and 2 s.
        QTest::newRow("back past the start") << -60.0 << MpvPlayer::Seek::Relative << 0.0 << 2.0;
    }
    void seekLands()
    {
        QFETCH(double, seconds);
        QFETCH(MpvPlayer::Seek, how);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        MpvPlayer& p = player();
        // Waits until 0.5 s before pausing, so relative seeks start from a known small position.
        QVERIFY(startedAndLoaded(p, QStringLiteral("/film.ts"), 0.5));
        p.pause();
        QVERIFY(waitFor([&] { return p.state().paused; }, 5000));
        // The seek happens while paused; success also needs buffering to be false, so the position
        // read is a settled one.
        p.seek(seconds, how);
        QVERIFY2(waitFor(
                     [&] {
                         return p.state().position >= lowest && p.state().position <= highest &&
                                !p.state().buffering;
                     },
                     10000),
                 qPrintable(QString::number(p.state().position)));
    }

    // Only network addresses reach mpv: a page or a list cannot make it read the
    // user's files or devices.
    void refusesAddressesOffTheNetwork_data()
    {
        QTest::addColumn<QString>("address");
        // %1 becomes the media folder, so the local rows point at a file that really exists.
        QTest::newRow("file URL") << QStringLiteral("file://%1/film.ts");
        QTest::newRow("plain path") << QStringLiteral("%1/film.ts");
        QTest::newRow("lavfi device") << QStringLiteral("av://lavfi:testsrc");
        QTest::newRow("ffmpeg's file protocol") << QStringLiteral("lavf://file:%1/film.ts");
        QTest::newRow("data URL") << QStringLiteral("data:video/mp2t;base64,R0lG");
        // http: without // names no host and must be refused even though the scheme is a network
        // one.
        QTest::newRow("http without a host") << QStringLiteral("http:%1/film.ts");
    }
    void refusesAddressesOffTheNetwork()
    {
        QFETCH(QString, address);
        MpvPlayer& p = player();
        QVERIFY(waitFor([&] { return p.state().running; }, 20000));
        QSignalSpy loaded(&p, &MpvPlayer::fileLoaded);
        QSignalSpy errors(&p, &MpvPlayer::errorOccurred);
        // Rows without % are used exactly as written.
        const bool taken =
            p.load(QUrl(address.contains(u'%') ? address.arg(m_media.path()) : address));
        // Two seconds for any load that slipped through to show itself.
        QTest::qWait(2000);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!p.state().loaded);
        QCOMPARE(p.state().position, 0.0);
        // The caller hears why.
        QVERIFY(!taken);
        QCOMPARE(errors.count(), 1);
    }

    // Every load carries the user agent and referrer given with it, and only it.
    void userAgentAndReferrerPerLoad()
    {
        MpvPlayer& p = player();
        QVERIFY(waitFor([&] { return p.state().running; }, 20000));
        // Cleared so that only the requests of this load are checked.
        m_http->requests.clear();
        QVERIFY(p.load(QUrl(m_http->url(QStringLiteral("/film.ts"))), QStringLiteral("Kanal/1.0"),
                       QStringLiteral("http://127.0.0.1/sayfa")));
        QVERIFY(waitFor([&] { return !m_http->requests.isEmpty(); }, 15000));
        QCOMPARE(m_http->requests.first().userAgent, QByteArray("Kanal/1.0"));
        // The first request carries both headers exactly as passed to load.
        QCOMPARE(m_http->requests.first().referrer, QByteArray("http://127.0.0.1/sayfa"));
        QVERIFY(waitFor([&] { return p.state().playing(); }, 15000));
        m_http->requests.clear();
        // The second load gives no referrer, so every request for the playlist and its segments
        // must carry the new agent and an empty referrer; nothing may carry over from the first
        // load.
        QVERIFY(p.load(QUrl(m_http->url(QStringLiteral("/hls/index.m3u8"))),
                       QStringLiteral("Other/2.0")));
        QVERIFY(waitFor([&] { return m_http->requests.size() >= 2; }, 15000));
        for (const MediaHttpServer::Request& request : m_http->requests) {
            QCOMPARE(request.userAgent, QByteArray("Other/2.0"));
            QCOMPARE(request.referrer, QByteArray());
        }
    }

    // Other users of the machine read command lines: the address is never on mpv's,
    // and the socket that controls it is in a folder only the user can open.
    void addressStaysPrivate()
    {
        MpvPlayer& p = player();
        QVERIFY(startedAndLoaded(p, QStringLiteral("/film.ts")));
        // Reads mpv's own argument list from /proc, just as another user could.
        const QByteArray line = commandLineOf(p.processId());
        QVERIFY(line.contains("--input-ipc-server"));
        QVERIFY(!line.contains("127.0.0.1"));
        QVERIFY(!line.contains("film"));
        const QFileInfo folder(QFileInfo(p.socketPath()).path());
        // No group or other permission bit may be set on the folder that holds the socket.
        QCOMPARE(folder.permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        // The folder must also belong to the user running the tests.
        QVERIFY(folder.ownerId() == ::getuid());
    }

    // Killed, mpv is started again with word of it, and plays again what played.
    void restartsWhenKilled()
    {
        MpvPlayer& p = player();
        QVERIFY(startedAndLoaded(p, QStringLiteral("/film.ts")));
        QSignalSpy died(&p, &MpvPlayer::playerDied);
        QSignalSpy restarted(&p, &MpvPlayer::playerRestarted);
        const qint64 first = p.processId();
        // SIGKILL gives mpv no chance to clean up, as with a crash.
        QVERIFY(::kill(static_cast<pid_t>(first), SIGKILL) == 0);
        QVERIFY(died.wait(10000));
        QVERIFY(!p.state().running);
        QVERIFY(waitFor([&] { return restarted.count() == 1; }, 20000));
        // A new pid, while the old one must be gone or left only as a zombie.
        QVERIFY(p.processId() != first);
        QVERIFY(!processExists(first) || commandLineOf(first).isEmpty());
        // The restarted mpv must resume the same address without the test loading it again.
        QVERIFY(waitFor([&] { return p.state().playing() && p.state().position > 0.5; }, 30000));
        // Exactly one death is reported over the whole restart.
        QCOMPARE(died.count(), 1);
    }

    // The player takes mpv with it: destroyed, or killed itself.
    void leavesNoProcessBehind_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("destroyed") << false;
        QTest::newRow("the program killed") << true;
    }
    void leavesNoProcessBehind()
    {
        QFETCH(bool, killed);
        qint64 mpv = 0;
        QString socketFolder;
        if (!killed) {
            MpvPlayer& p = player();
            QVERIFY(startedAndLoaded(p, QStringLiteral("/film.ts")));
            mpv = p.processId();
            socketFolder = QFileInfo(p.socketPath()).path();
            // Destroying the player must end mpv and remove its socket folder.
            m_player.reset();
            QVERIFY(!QFileInfo::exists(socketFolder));
        } else {
            // This test program again, as a program that plays and is then killed.
            QProcess program;
            // The child learns the address through childMode, because it runs no server of its
            // own.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(childMode),
                               m_http->url(QStringLiteral("/film.ts")));
            program.setProcessEnvironment(environment);
            // Runs this same binary; main sees childMode and goes to childMain.
            program.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(program.waitForStarted());
            // The child answers the address only once the server is reachable.
            QByteArray out;
            QVERIFY(waitFor(
                [&] {
                    out += program.readAllStandardOutput();
                    return out.contains('\n');
                },
                30000));
            // The printed line is mpv's pid, not the child's.
            mpv = out.trimmed().toLongLong();
            QVERIFY(processExists(mpv));
            // On Unix QProcess::kill sends SIGKILL, so the child runs no destructors; mpv must
            // still end without them.
            program.kill();
            QVERIFY(program.waitForFinished(5000));
        }
        QVERIFY(mpv > 0);
        // Not left running on this machine when the check fails.
        const auto reap = qScopeGuard([mpv] {
            // Kills a leftover mpv so a failed check leaves no process running on the machine.
            if (processExists(mpv))
                ::kill(static_cast<pid_t>(mpv), SIGKILL);
        });
        // Passes once mpv is gone or only a zombie.
        QVERIFY2(waitFor([&] { return !processExists(mpv) || commandLineOf(mpv).isEmpty(); }, 5000),
                 "mpv outlived its player");
    }
};

// The child of leavesNoProcessBehind: plays the address it is given, prints mpv's
// process id once it plays, and waits to be killed.
static int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MpvPlayer player(nullOutputs());
    player.start();
    // Both steps ride on stateChanged: the first running state triggers the load, and the first
    // playing state prints the pid.
    QObject::connect(&player, &MpvPlayer::stateChanged, &player, [&player](const MpvState& state) {
        // static keeps told across calls, so the pid is printed only once.
        static bool told = false;
        // An empty currentUrl keeps further running states from loading the address a second time.
        if (state.running && !state.loaded && !told && player.currentUrl().isEmpty())
            player.load(QUrl(qEnvironmentVariable(childMode)));
        if (state.playing() && !told) {
            told = true;
            // stdout is a pipe here and so fully buffered; without fflush the parent would never
            // see the newline it waits for.
            std::printf("%lld\n", static_cast<long long>(player.processId()));
            std::fflush(stdout);
        }
    });
    return app.exec();
}

int main(int argc, char** argv)
{
    // Checked before any QCoreApplication exists, because childMain builds its own.
    if (qEnvironmentVariableIsSet(childMode))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestMpvPlayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpv_player.moc"
