// The player page's request for an outside player: only a stream's http(s)
// address, user agent and referrer come from the page; the program picks the
// player and hands the address over after "--", so nothing the page writes can
// become an option or a command.

#include "base/mediareport.h"
#include "playback/externalplayer.h"

#include <QTest>

namespace {

// A report of the media-control script as the program reads it.
std::optional<ExternalPlayer::Request> requestOf(const QString& text)
{
    // MediaReport::parse reads the raw text first, and text it cannot read yields no request
    // without reaching fromReport, so one helper covers both steps.
    const auto report = MediaReport::parse(text);
    return report ? ExternalPlayer::fromReport(*report) : std::nullopt;
}

} // namespace

class TestExternalPlayer : public QObject
{
    Q_OBJECT

private slots:
    void reportsAreChecked_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("userAgent");
        QTest::newRow("http stream") << "{\"op\":\"external\",\"url\":\"http://tv.example/live/"
                                        "1.ts\",\"userAgent\":\"VLC/3\",\"referrer\":\"\"}"
                                     << true << "http://tv.example/live/1.ts"
                                     << "VLC/3";
        QTest::newRow("https stream")
            << "{\"op\":\"external\",\"url\":\"https://tv.example/a.m3u8\"}" << true
            << "https://tv.example/a.m3u8"
            << "";
        // The JSON escapes put a real carriage return and line feed inside the user agent; the
        // expected value shows that only those two characters are dropped and the text after them
        // stays in one value.
        QTest::newRow("line breaks leave the user agent")
            << "{\"op\":\"external\",\"url\":\"http://tv.example/"
               "x\",\"userAgent\":\"A\\r\\nX-Evil: 1\"}"
            << true << "http://tv.example/x"
            << "AX-Evil: 1";
        // A well-formed address is still refused when its scheme is neither http nor https.
        QTest::newRow("local file")
            << "{\"op\":\"external\",\"url\":\"file:///etc/passwd\"}" << false << ""
            << "";
        // An address that starts with a dash is refused, so it can never reach a player as one of
        // its options.
        QTest::newRow("player option as address")
            << "{\"op\":\"external\",\"url\":\"--script=/tmp/x.lua\"}" << false << ""
            << "";
        // A scheme with no host after it is refused.
        QTest::newRow("no host") << "{\"op\":\"external\",\"url\":\"http://\"}" << false << ""
                                 << "";
        // Text that is not JSON is already refused by the parser.
        QTest::newRow("not json") << "open mpv" << false << ""
                                  << "";
    }
    void reportsAreChecked()
    {
        QFETCH(QString, report);
        QFETCH(bool, accepted);
        QFETCH(QString, url);
        QFETCH(QString, userAgent);
        // Each row's text gets the prefix "p", the only prefix under which fromReport gives a
        // request (see otherReportsOpenNothing), so the rows vary only the JSON body.
        const auto request = requestOf(QStringLiteral("p") + report);
        QCOMPARE(request.has_value(), accepted);
        // Refused rows carry empty expected strings that are never compared.
        if (!accepted)
            return;
        QCOMPARE(request->url, url);
        QCOMPARE(request->userAgent, userAgent);
    }

    // Other reports of the media-control script, and the player page's other
    // answers, are not requests.
    void otherReportsOpenNothing()
    {
        // An editing report holds no request.
        QVERIFY(!requestOf(QStringLiteral("e1")));
        // A media report is not a request, even one with an address in it.
        QVERIFY(!requestOf(QStringLiteral("m{\"url\":\"http://tv.example/x\"}")));
        // The page's answer names an operation other than the request, so nothing opens.
        QVERIFY(!requestOf(QStringLiteral("p{\"op\":\"info\",\"url\":\"http://tv.example/x\"}")));
        // The same request under another prefix is not taken as coming from the player page.
        QVERIFY(
            !requestOf(QStringLiteral("c{\"op\":\"external\",\"url\":\"http://tv.example/x\"}")));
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
        // arguments is asked only for a name that appears in the program's own list of players.
        QVERIFY(ExternalPlayer::players().contains(player));
        // The fields are the address, user agent and referrer, in that order. The address has a
        // dash in its path, and each expected list still ends with "--" and then the address.
        const ExternalPlayer::Request r{QStringLiteral("http://tv.example/-x"),
                                        QStringLiteral("Agent"),
                                        QStringLiteral("http://r.example/")};
        // Each player gets its own spelling of the user agent and referrer options, always placed
        // before "--".
        QCOMPARE(ExternalPlayer::arguments(player, r), expected);
        // Without headers only the address remains.
        QCOMPARE(ExternalPlayer::arguments(player, {r.url, {}, {}}),
                 (QStringList{QStringLiteral("--"), r.url}));
    }
};

QTEST_GUILESS_MAIN(TestExternalPlayer)
#include "tst_external_player.moc"
