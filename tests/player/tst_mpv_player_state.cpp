/*
 * Tests how MpvPlayer turns mpv's reports into MpvState, with a shell script that only sleeps in
 * place of mpv and the test itself listening on the control socket. The player starts the script;
 * serve waits for its process id, listens on the socket path the player chose, takes its
 * connection and waits for running. From then on the test writes lines as mpv would and reads what
 * the player sent. change builds a property-change line from a name and raw JSON data.
 */
#include "player/mpvplayer.h"
#include "support/waitfor.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

// The player's state from what mpv reports, with a stand-in for mpv: a program
// that only waits, and the test at the other end of the control socket.
namespace {
struct FakeMpv
{
    QTemporaryDir folder;
    QString program;
    QLocalServer server;
    QLocalSocket* client = nullptr;

    FakeMpv()
    {
        // The script lives in the temporary folder and is removed with it.
        program = folder.filePath(QStringLiteral("fake-mpv"));
        QFile script(program);
        if (script.open(QIODevice::WriteOnly)) {
            // exec replaces the shell with sleep, so the pid the player holds is the one that
            // sleeps.
            script.write("#!/bin/sh\nexec sleep 600\n");
            script.close();
            // Owner read and execute only, which is enough for the player to run it.
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    // A player that starts this stand-in as its mpv.
    MpvOptions options() const
    {
        MpvOptions o;
        o.program = program;
        return o;
    }
    // Takes the player's connection on the socket it looks for.
    bool serve(const MpvPlayer& player)
    {
        // The server has to listen on the player's own socket path, and only after the process has
        // started.
        if (!waitFor([&] { return player.processId() != 0; }, 10000))
            return false;
        if (!server.listen(player.socketPath()))
            return false;
        if (!waitFor([&] { return server.hasPendingConnections(); }, 10000))
            return false;
        client = server.nextPendingConnection();
        // The last wait is for the player to report running once the connection is taken.
        return waitFor([&] { return player.state().running; }, 5000);
    }
    void send(const QByteArray& line)
    {
        client->write(line + '\n');
        client->flush();
    }
};

QByteArray change(const char* name, const char* json)
{
    // change("time-pos", "3.5") gives
    // {"event":"property-change","id":1,"name":"time-pos","data":3.5}; json is pasted unquoted, so
    // strings bring their own quotes.
    return QByteArray("{\"event\":\"property-change\",\"id\":1,\"name\":\"") + name +
           "\",\"data\":" + json + '}';
}
} // namespace

class TestMpvPlayerState final : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "load" asks the player to play an address; any other step is a line
    // mpv writes. Then the state the player shows.
    void follows_data()
    {
        // The columns after steps are the expected loaded, buffering and playing flags, the
        // position in seconds and the track count.
        QTest::addColumn<QList<QByteArray>>("steps");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("buffering");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("tracks");
        const QByteArray restart = "{\"event\":\"playback-restart\"}";
        // A load followed only by start-file shows loaded and buffering, but not playing yet.
        QTest::newRow("loading") << QList<QByteArray>{"load", "{\"event\":\"start-file\"}"} << true
                                 << true << false << 0.0 << 0;
        QTest::newRow("playing") << QList<QByteArray>{"load", "{\"event\":\"file-loaded\"}",
                                                      restart, change("time-pos", "3.5")}
                                 << true << false << true << 3.5 << 0;
        // paused-for-cache true counts as buffering and stops playing().
        QTest::newRow("waiting for the cache")
            << QList<QByteArray>{"load", restart, change("paused-for-cache", "true")} << true
            << true << false << 0.0 << 0;
        QTest::newRow("the cache filled again")
            << QList<QByteArray>{"load", restart, change("paused-for-cache", "true"),
                                 change("paused-for-cache", "false")}
            << true << false << true << 0.0 << 0;
        // A plain pause is not buffering.
        QTest::newRow("paused") << QList<QByteArray>{"load", restart, change("pause", "true")}
                                << true << false << false << 0.0 << 0;
        // Replacing one address with the next: mpv ends the old one after the new
        // load was asked for, which must not end the new one.
        QTest::newRow("the old address stopped after the new load")
            << QList<QByteArray>{"load", restart, change("time-pos", "8"), "load",
                                 "{\"event\":\"end-file\",\"reason\":\"stop\",\"playlist_entry_"
                                 "id\":1}"}
            << true << true << false << 0.0 << 0;
        // A redirect end-file, as a playlist gives, leaves the load alive, and the restart makes
        // it play.
        QTest::newRow("a playlist handing over to its entry")
            << QList<QByteArray>{"load", "{\"event\":\"end-file\",\"reason\":\"redirect\"}",
                                 restart}
            << true << false << true << 0.0 << 0;
        // An end-file with an error, like one at eof below, leaves nothing loaded.
        QTest::newRow("the stream failed")
            << QList<QByteArray>{"load", restart,
                                 "{\"event\":\"end-file\",\"reason\":\"error\",\"file_error\":"
                                 "\"loading failed\"}"}
            << false << false << false << 0.0 << 0;
        QTest::newRow("the end") << QList<QByteArray>{"load", restart,
                                                      "{\"event\":\"end-file\",\"reason\":\"eof\"}"}
                                 << false << false << false << 0.0 << 0;
        // Eight entries, four kept: the first sub has no id, the next has a string id, and 7 and
        // null are not objects.
        QTest::newRow("tracks, the broken ones left out")
            << QList<QByteArray>{"load",
                                 change("track-list",
                                        "[{\"id\":1,\"type\":\"video\",\"codec\":\"h264\","
                                        "\"selected\":true},"
                                        "{\"id\":1,\"type\":\"audio\",\"lang\":\"tur\","
                                        "\"selected\":true},"
                                        "{\"id\":2,\"type\":\"audio\",\"lang\":\"eng\"},"
                                        "{\"type\":\"sub\"},{\"id\":\"3\",\"type\":\"sub\"},7,null,"
                                        "{\"id\":3,\"type\":\"sub\",\"title\":\"Teletext\"}]")}
            << true << true << false << 0.0 << 4;
        // An object in place of the list yields no tracks.
        QTest::newRow("a track list that is no list")
            << QList<QByteArray>{"load", change("track-list", "{\"id\":1}")} << true << true
            << false << 0.0 << 0;
        // Neither a string nor -4 moves the shown position off 0.0.
        QTest::newRow("a position that is no number")
            << QList<QByteArray>{"load", restart, change("time-pos", "\"soon\""),
                                 change("time-pos", "-4")}
            << true << false << true << 0.0 << 0;
    }
    void follows()
    {
        QFETCH(QList<QByteArray>, steps);
        QFETCH(bool, loaded);
        QFETCH(bool, buffering);
        QFETCH(bool, playing);
        QFETCH(double, position);
        QFETCH(int, tracks);
        FakeMpv mpv;
        MpvPlayer player(mpv.options());
        QVERIFY(player.start());
        QVERIFY(mpv.serve(player));
        int changes = 0;
        // Counts stateChanged signals so each step can wait until the player has taken in its
        // line.
        connect(&player, &MpvPlayer::stateChanged, this, [&changes] { ++changes; });
        for (const QByteArray& step : steps) {
            if (step == "load") {
                // The address is never fetched, since the sleeping script reads nothing.
                QVERIFY(player.load(QUrl(QStringLiteral("http://127.0.0.1:9/kanal.m3u8"))));
            } else {
                const int before = changes;
                mpv.send(step);
                // Each line is read before the next goes (most change the state).
                waitFor([&] { return changes != before; }, 300);
            }
        }
        // A short pause for any last change before the state is read.
        QTest::qWait(100);
        const MpvState& state = player.state();
        QCOMPARE(state.loaded, loaded);
        QCOMPARE(state.buffering, buffering);
        QCOMPARE(state.playing(), playing);
        QCOMPARE(state.position, position);
        QCOMPARE(state.tracks.size(), tracks);
    }

    // Each load sets the user agent and referrer before it asks for the address.
    void loadSendsItsOptionsFirst()
    {
        FakeMpv mpv;
        MpvPlayer player(mpv.options());
        QVERIFY(player.start());
        QVERIFY(mpv.serve(player));
        QByteArray received;
        QVERIFY(player.load(QUrl(QStringLiteral("http://127.0.0.1:9/a.ts")), QStringLiteral("UA")));
        QVERIFY(waitFor(
            [&] {
                received += mpv.client->readAll();
                return received.contains("loadfile");
            },
            5000));
        // Offsets in the raw command stream; loadfile after both set_property calls proves the
        // order, and a load with no referrer still sends an empty one.
        const qsizetype agent = received.indexOf("[\"set_property\",\"user-agent\",\"UA\"]");
        const qsizetype referrer = received.indexOf("[\"set_property\",\"referrer\",\"\"]");
        const qsizetype load =
            received.indexOf("[\"loadfile\",\"http://127.0.0.1:9/a.ts\",\"replace\"]");
        QVERIFY2(agent >= 0 && referrer >= 0 && load > agent && load > referrer,
                 received.constData());
    }

    // Without mpv the caller hears so once, and nothing is started again and again.
    void missingProgram()
    {
        QTemporaryDir folder;
        MpvOptions options;
        options.program = folder.filePath(QStringLiteral("no-such-mpv"));
        MpvPlayer player(options);
        QSignalSpy errors(&player, &MpvPlayer::errorOccurred);
        QSignalSpy died(&player, &MpvPlayer::playerDied);
        // start succeeds although the program is missing; the failure arrives as one errorOccurred
        // naming the path.
        QVERIFY(player.start());
        QVERIFY(errors.wait(5000));
        QVERIFY(errors.first().first().toString().contains(QStringLiteral("no-such-mpv")));
        // 1.5 s in which a repeated start would show as further errors or a playerDied.
        QTest::qWait(1500);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(died.count(), 0);
        QVERIFY(!player.state().running);
        // No process was ever started, so processId stays 0.
        QCOMPARE(player.processId(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMpvPlayerState)
#include "tst_mpv_player_state.moc"
