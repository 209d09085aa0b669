// The player page's requests that act beyond the page (the desktop's own player,
// the sleep timer): granted only to a gesture of the user that the program saw in
// the pane that asks, once per gesture, and for the program's own selection. The
// outside player is given an address of the program's server, never what the page
// names; the program picks the player and hands the address over after "--", so
// nothing the page writes can become an option or a command.

#include "base/mediareport.h"
#include "playback/externalplayer.h"
#include "playback/playerrequests.h"
#include "support/fakebrowserpane.h"

#include <QTest>

namespace {

const QString kServerAddress = QStringLiteral("http://127.0.0.1:8123/external/9f2c");

class RecordingPlayer final : public ExternalPlayer
{
public:
    bool open(const Request& request) override
    {
        opened << request;
        return works;
    }
    QList<Request> opened;
    bool works = true;
};

// The program around the requests: its selection, its server and its sleep timer.
struct Rig
{
    RecordingPlayer player;
    FakeBrowserPane pane;
    QString selected = QStringLiteral("trt1");
    QString serverAddress = kServerAddress;
    QStringList addressesAskedFor;
    int sleepSteps = 0;
    PlayerRequests requests{player,
                            {[this] { return selected; },
                             [this](const QString& id) {
                                 addressesAskedFor << id;
                                 return serverAddress;
                             },
                             [this] { ++sleepSteps; }}};

    PlayerRequests::Outcome answer(const QString& text)
    {
        const auto report = MediaReport::parse(text);
        return report ? requests.onAnswer(pane, *report) : PlayerRequests::Outcome::Ignored;
    }
};

} // namespace

Q_DECLARE_METATYPE(PlayerRequests::Outcome)

class TestExternalPlayer : public QObject
{
    Q_OBJECT

private slots:
    void requestsAreChecked_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("gesture");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<PlayerRequests::Outcome>("outcome");
        using O = PlayerRequests::Outcome;
        const QString external = QStringLiteral("p{\"op\":\"external\",\"url\":\"http://tv.example/"
                                                "live/1.ts\",\"userAgent\":\"VLC/3\"}");
        QTest::newRow("a click asks for the selection")
            << external << true << "trt1" << kServerAddress << O::PlayerStarted;
        QTest::newRow("the page asks by itself")
            << external << false << "trt1" << kServerAddress << O::NoGesture;
        QTest::newRow("the page names the selected channel")
            << "p{\"op\":\"external\",\"channel\":\"trt1\"}" << true << "trt1" << kServerAddress
            << O::PlayerStarted;
        QTest::newRow("the page names another channel")
            << "p{\"op\":\"external\",\"channel\":\"atv\"}" << true << "trt1" << kServerAddress
            << O::NotTheSelection;
        QTest::newRow("a channel that is no string")
            << "p{\"op\":\"external\",\"channel\":7}" << true << "trt1" << kServerAddress
            << O::NotTheSelection;
        QTest::newRow("nothing selected")
            << external << true << "" << kServerAddress << O::NotTheSelection;
        QTest::newRow("a local file from the page")
            << "p{\"op\":\"external\",\"url\":\"file:///etc/passwd\"}" << true << "trt1"
            << kServerAddress << O::PlayerStarted;
        QTest::newRow("a player option from the page")
            << "p{\"op\":\"external\",\"url\":\"--script=/tmp/x.lua\"}" << true << "trt1"
            << kServerAddress << O::PlayerStarted;
        QTest::newRow("the server has no address") << external << true << "trt1"
                                                   << "" << O::NoAddress;
        QTest::newRow("a server address with a password")
            << external << true << "trt1"
            << "http://john:s3cret@127.0.0.1:8123/x" << O::NoAddress;
        QTest::newRow("a server address that is an option")
            << external << true << "trt1"
            << "--script=/tmp/x.lua" << O::NoAddress;
        QTest::newRow("sleep on a click")
            << "p{\"op\":\"sleep\"}" << true << "trt1" << kServerAddress << O::SleepStepped;
        QTest::newRow("sleep by the page alone")
            << "p{\"op\":\"sleep\"}" << false << "trt1" << kServerAddress << O::NoGesture;
        QTest::newRow("another answer") << "p{\"op\":\"info\",\"url\":\"http://tv.example/x\"}"
                                        << true << "trt1" << kServerAddress << O::Ignored;
        QTest::newRow("a channel answer")
            << "c{\"op\":\"external\",\"url\":\"http://tv.example/x\"}" << true << "trt1"
            << kServerAddress << O::Ignored;
        QTest::newRow("not json") << "popen mpv" << true << "trt1" << kServerAddress << O::Ignored;
    }
    void requestsAreChecked()
    {
        QFETCH(QString, report);
        QFETCH(bool, gesture);
        QFETCH(QString, selected);
        QFETCH(QString, serverAddress);
        QFETCH(PlayerRequests::Outcome, outcome);
        Rig rig;
        rig.selected = selected;
        rig.serverAddress = serverAddress;
        if (gesture)
            rig.pane.giveUserGesture();
        QCOMPARE(rig.answer(report), outcome);
        QCOMPARE(rig.sleepSteps, outcome == PlayerRequests::Outcome::SleepStepped ? 1 : 0);
        if (outcome != PlayerRequests::Outcome::PlayerStarted) {
            QVERIFY(rig.player.opened.isEmpty());
            return;
        }
        // The selection's address from the program's server, and nothing of the page's.
        QCOMPARE(rig.addressesAskedFor, QStringList{selected});
        QCOMPARE(rig.player.opened.size(), 1);
        QCOMPARE(rig.player.opened.first(), (ExternalPlayer::Request{serverAddress, {}, {}}));
    }

    // One click, one request granted, whatever the page sends after it; the
    // next click grants the next.
    void oneRequestPerGesture()
    {
        Rig rig;
        const QString external = QStringLiteral("p{\"op\":\"external\"}");
        const QString sleep = QStringLiteral("p{\"op\":\"sleep\"}");
        rig.pane.giveUserGesture();
        QCOMPARE(rig.answer(external), PlayerRequests::Outcome::PlayerStarted);
        QCOMPARE(rig.answer(external), PlayerRequests::Outcome::NoGesture);
        QCOMPARE(rig.answer(sleep), PlayerRequests::Outcome::NoGesture);
        QCOMPARE(rig.player.opened.size(), 1);
        QCOMPARE(rig.sleepSteps, 0);

        rig.pane.giveUserGesture();
        QCOMPARE(rig.answer(sleep), PlayerRequests::Outcome::SleepStepped);
        QCOMPARE(rig.answer(sleep), PlayerRequests::Outcome::NoGesture);
        QCOMPARE(rig.sleepSteps, 1);

        // A request refused for another channel has used its click up.
        rig.pane.giveUserGesture();
        QCOMPARE(rig.answer(QStringLiteral("p{\"op\":\"external\",\"channel\":\"atv\"}")),
                 PlayerRequests::Outcome::NotTheSelection);
        QCOMPARE(rig.answer(external), PlayerRequests::Outcome::NoGesture);
        QCOMPARE(rig.player.opened.size(), 1);
    }

    // A gesture in one pane is not one in another: the menu's page cannot use a
    // click the user gave the player.
    void aGestureBelongsToItsPane()
    {
        Rig rig;
        FakeBrowserPane other;
        rig.pane.giveUserGesture();
        const auto report = MediaReport::parse(QStringLiteral("p{\"op\":\"external\"}"));
        QVERIFY(report);
        QCOMPARE(rig.requests.onAnswer(other, *report), PlayerRequests::Outcome::NoGesture);
        QVERIFY(rig.player.opened.isEmpty());
        QCOMPARE(rig.requests.onAnswer(rig.pane, *report), PlayerRequests::Outcome::PlayerStarted);
    }

    void aPlayerThatFailsIsReported()
    {
        Rig rig;
        rig.player.works = false;
        rig.pane.giveUserGesture();
        QCOMPARE(rig.answer(QStringLiteral("p{\"op\":\"external\"}")),
                 PlayerRequests::Outcome::PlayerFailed);
    }

    void handableAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("handable");
        QTest::newRow("http") << "http://127.0.0.1:8123/x" << true;
        QTest::newRow("https") << "https://tv.example/a.m3u8" << true;
        QTest::newRow("user and password") << "http://john:s3cret@tv.example/x" << false;
        QTest::newRow("user alone") << "http://john@tv.example/x" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("option") << "--script=/tmp/x.lua" << false;
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("empty") << "" << false;
    }
    void handableAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, handable);
        QCOMPARE(ExternalPlayer::isHandable(url), handable);
    }

    void argumentsEndWithTheAddress_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("mpv") << "mpv"
                             << QStringList{"--user-agent=Agent", "--referrer=http://r.example/",
                                            "--", "http://tv.example/-x"};
        QTest::newRow("vlc") << "vlc"
                             << QStringList{"--http-user-agent=Agent",
                                            "--http-referrer=http://r.example/", "--",
                                            "http://tv.example/-x"};
        QTest::newRow("celluloid")
            << "celluloid"
            << QStringList{"--mpv-user-agent=Agent", "--mpv-referrer=http://r.example/", "--",
                           "http://tv.example/-x"};
    }
    void argumentsEndWithTheAddress()
    {
        QFETCH(QString, player);
        QFETCH(QStringList, expected);
        QVERIFY(ExternalPlayer::players().contains(player));
        const ExternalPlayer::Request r{QStringLiteral("http://tv.example/-x"),
                                        QStringLiteral("Agent"),
                                        QStringLiteral("http://r.example/")};
        QCOMPARE(ExternalPlayer::arguments(player, r), expected);
        // Without headers only the address remains.
        QCOMPARE(ExternalPlayer::arguments(player, {r.url, {}, {}}),
                 (QStringList{QStringLiteral("--"), r.url}));
    }
};

QTEST_GUILESS_MAIN(TestExternalPlayer)
#include "tst_external_player.moc"
