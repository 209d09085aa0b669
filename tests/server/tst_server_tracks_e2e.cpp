// Sound tracks, subtitles and the stream's figures of the player page in the real
// web engine, on an HLS stream made for the test with two sound tracks: English,
// listed first and marked as the default, and Turkish.

#include "service/embeddedserver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

#include "support/e2epages.h"

using namespace zavrek;
using namespace zavrek::server;

namespace {

// A request as the program sends it.
QString request(const QString& json)
{
    return QStringLiteral("document.dispatchEvent(new CustomEvent('zavrek-player-request',"
                          "{detail: JSON.stringify(%1)}))")
        .arg(json);
}

} // namespace

class TestServerTracksE2e : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    EmbeddedServer m_server;
    std::unique_ptr<QWebEngineView> m_player;

    // The language the server gives the pages, as the program's menu load sets it.
    void speak(const QString& language)
    {
        // Any language other than "tr" loads the English menu, so "en" and anything unrecognised
        // both set English. The 15000 ms limit covers the page load only.
        QVERIFY(loadPage(*m_player,
                         m_server.baseUrl() + (language == QLatin1String("tr")
                                                   ? QStringLiteral("/zavrek_tr_v3/menu4.asp")
                                                   : QStringLiteral("/zavrek_eng_v3/menu4.asp")),
                         15000));
    }
    // The player page on the test's channel, once hls.js has read its tracks.
    void open()
    {
        // The url parameter carries the tvg-id "iki.ses" that initTestCase writes into
        // channels.m3u. That is how the page reaches the generated stream.
        QVERIFY(loadPage(*m_player,
                         m_server.baseUrl() + QStringLiteral("/wmp_player2.asp?url=iki.ses*son"),
                         15000));
        // A finished page load does not mean hls.js has parsed the master playlist. So the test
        // polls until the page's state reports the two audio renditions that ffmpeg wrote.
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(*m_player, QStringLiteral("window.zavrekTracks.state().audio.length")).toInt() ==
                2,
            15000);
    }
    QString audioLanguage()
    {
        // Returns an empty string while audioTrack is negative, meaning no track is chosen yet.
        // Callers using QTRY_COMPARE then keep polling instead of indexing audio[-1].
        return runJs(*m_player,
                     QStringLiteral("(function(){var s=window.zavrekTracks.state();"
                                    "return s.audioTrack<0?'':s.audio[s.audioTrack].lang;})()"))
            .toString();
    }

private slots:
    void initTestCase()
    {
        auto options = ServerOptions::defaults();
        // Fails the whole run at once, because without hls.min.js in the vendor folder no test
        // could ever see tracks.
        if (!QFileInfo::exists(options.vendorDir + QStringLiteral("/hls.min.js")))
            QFAIL("hls.js missing: the test set-up installs it (npm install)");
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY2(!ffmpeg.isEmpty(), "ffmpeg is one of the test tools");
        QVERIFY(m_tmp.isValid());
        // The channel list names media/iki/main.m3u8 relative to dataDir, which is m_tmp. So the
        // media must sit exactly here.
        const QString media = m_tmp.filePath(QStringLiteral("media/iki"));
        QVERIFY(QDir().mkpath(media));
        // Four seconds, two sound tracks of their own (as HLS renditions).
        QProcess make;
        // The output names passed to ffmpeg are relative, so the working directory decides where
        // the playlists and segments land.
        make.setWorkingDirectory(media);
        // Three generated inputs: video, a 440 Hz tone and an 880 Hz tone, cut to 4 s. With -g 25
        // at rate 25 there is one keyframe per second, which matches -hls_time 1. The stream map
        // puts the video variant in audio group "aud" and adds two audio-only renditions. %v
        // numbers each variant, giving names like p0.m3u8 and s1_2.ts.
        make.start(ffmpeg, {"-loglevel",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc2=size=320x180:rate=25",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=880",
                            "-t",
                            "4",
                            "-map",
                            "0:v",
                            "-map",
                            "1:a",
                            "-map",
                            "2:a",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-g",
                            "25",
                            "-c:a",
                            "aac",
                            "-b:a",
                            "48k",
                            "-ac",
                            "1",
                            "-f",
                            "hls",
                            "-hls_time",
                            "1",
                            "-hls_playlist_type",
                            "vod",
                            "-master_pl_name",
                            "main.m3u8",
                            "-var_stream_map",
                            "v:0,agroup:aud a:0,agroup:aud,language:eng,name:English,default:yes "
                            "a:1,agroup:aud,language:tur,name:Turkce",
                            "-hls_segment_filename",
                            "s%v_%d.ts",
                            "p%v.m3u8"});
        QVERIFY(make.waitForFinished(60000));
        // ffmpeg's error output becomes the failure message, so a missing encoder shows up in the
        // log.
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        QFile master(media + QStringLiteral("/main.m3u8"));
        QVERIFY(master.open(QIODevice::ReadOnly));
        const QByteArray text = master.readAll();
        // What the test is about: English first and the default.
        QVERIFY2(text.indexOf("LANGUAGE=\"eng\"") < text.indexOf("LANGUAGE=\"tur\"") &&
                     text.contains("DEFAULT=YES,LANGUAGE=\"eng\""),
                 text.constData());

        QFile list(m_tmp.filePath(QStringLiteral("channels.m3u")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // One entry: tvg-id iki.ses, display name "Iki Ses", and a relative media path.
        list.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"iki.ses\",Iki Ses\nmedia/iki/main.m3u8\n");
        list.close();
        options.playlistFile = list.fileName();
        options.dataDir = m_tmp.path();
        QVERIFY(m_server.start(options, EmbeddedServer::Access::Open));
        m_player = std::make_unique<QWebEngineView>();
        m_player->setGeometry(10, 10, 468, 370);
        m_player->show();
    }

    void cleanupTestCase()
    {
        // The view is destroyed before the server stops, so the page holds no live requests to a
        // stopped server.
        m_player.reset();
        m_server.stop();
    }

    // The sound track picked without the user: the program's language unless
    // zavrek.conf names another; the stream's default only when none matches.
    void preferredLanguage_data()
    {
        QTest::addColumn<QString>("pageLanguage");
        QTest::addColumn<QString>("asked"); // the program's audio-language, empty: not sent
        QTest::addColumn<QString>("plays");
        // The rows are pageLanguage, asked and plays. An empty asked means no prefs request is
        // sent. Example: a "tr" page with nothing asked must play "tur", the second rendition,
        // over the stream's English default.
        QTest::newRow("turkish user") << "tr"
                                      << ""
                                      << "tur";
        QTest::newRow("turkish user, program says so") << "tr"
                                                       << "tr"
                                                       << "tur";
        QTest::newRow("english user") << "en"
                                      << ""
                                      << "eng";
        QTest::newRow("turkish user asks for english") << "tr"
                                                       << "en"
                                                       << "eng";
        // The program may send either a two-letter code ("tr", "en") or a three-letter one
        // ("tur"). Both must match the stream's three-letter LANGUAGE.
        QTest::newRow("english user asks for turkish") << "en"
                                                       << "tur"
                                                       << "tur";
        // "de" matches no rendition, so the stream's DEFAULT=YES track, English, plays.
        QTest::newRow("language the stream lacks") << "en"
                                                   << "de"
                                                   << "eng";
    }
    void preferredLanguage()
    {
        QFETCH(QString, pageLanguage);
        QFETCH(QString, asked);
        QFETCH(QString, plays);
        // Clears any per-channel choice saved by an earlier row or test. Without this, a
        // remembered track would win over the language being checked.
        runJs(*m_player, QStringLiteral("localStorage.clear()"));
        speak(pageLanguage);
        open();
        if (!asked.isEmpty())
            runJs(*m_player, request(QStringLiteral("{op:'prefs',audioLanguage:'%1'}").arg(asked)));
        QTRY_COMPARE_WITH_TIMEOUT(audioLanguage(), plays, 10000);
        // And it really plays.
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(*m_player, QStringLiteral("document.getElementById('media').currentTime"))
                    .toDouble() > 0.5,
            15000);
        // Checked again after more than 0.5 s of playback, so a late switch back to the stream's
        // default would fail the row.
        QCOMPARE(audioLanguage(), plays);
    }

    // A: the next sound track, remembered for the channel over the language.
    void choiceIsRememberedPerChannel()
    {
        runJs(*m_player, QStringLiteral("localStorage.clear()"));
        speak(QStringLiteral("tr"));
        open();
        QTRY_COMPARE_WITH_TIMEOUT(audioLanguage(), QStringLiteral("tur"), 10000);
        // With two tracks, "next" from tur (index 1) wraps round to eng (index 0).
        runJs(*m_player, request(QStringLiteral("{op:'audio'}")));
        QTRY_COMPARE_WITH_TIMEOUT(audioLanguage(), QStringLiteral("eng"), 10000);
        // The page is reloaded with the menu still in Turkish. Getting eng back proves the saved
        // choice for the channel beats the language.
        open();
        QTRY_COMPARE_WITH_TIMEOUT(audioLanguage(), QStringLiteral("eng"), 10000);
        // S on a stream without subtitles says so and changes nothing.
        runJs(*m_player, request(QStringLiteral("{op:'subtitles'}")));
        // Polled rather than read once, because showing the note may happen after the request
        // returns.
        QTRY_VERIFY(!runJs(*m_player, QStringLiteral("document.getElementById('tracknote').hidden"))
                         .toBool());
        // -1 means no subtitle track is selected.
        QCOMPARE(
            runJs(*m_player, QStringLiteral("window.zavrekTracks.state().subtitleTrack")).toInt(),
            -1);
    }

    // I: the stream's figures, drawn by the page and answered to the program.
    void infoShowsTheStream()
    {
        speak(QStringLiteral("tr"));
        open();
        // Waits for more than 2 s of playback, so the page has shown enough frames to work out a
        // frame rate.
        QTRY_VERIFY_WITH_TIMEOUT(
            runJs(*m_player, QStringLiteral("document.getElementById('media').currentTime"))
                    .toDouble() > 2,
            15000);
        // The listener must be in place before the request, or the info answer would be missed.
        runJs(*m_player,
              QStringLiteral("window.answers=[];document.addEventListener("
                             "'zavrek-player-answer',function(e){answers.push(e.detail)})"));
        runJs(*m_player, request(QStringLiteral("{op:'info'}")));
        // dispatchEvent runs its listeners before it returns. So the box can be read right after
        // the request, with no polling, as long as the page fills it while handling the event.
        const QString box =
            runJs(*m_player, QStringLiteral("document.getElementById('streaminfo').textContent"))
                .toString();
        // 320×180 is the testsrc2 size, and avc1 is the codec family libx264 produces. The label
        // text is the one the Turkish page shows, since speak set "tr".
        QVERIFY2(box.startsWith(QStringLiteral("320×180")), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("avc1")), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("Atlanan kare: ")), qPrintable(box));
        const QString answer = runJs(*m_player, QStringLiteral("answers[0]")).toString();
        QVERIFY2(answer.contains(QStringLiteral("\"op\":\"info\"")) &&
                     answer.contains(QStringLiteral("\"width\":320")) &&
                     answer.contains(QStringLiteral("\"height\":180")),
                 qPrintable(answer));
        // Counted from the frames shown, the test stream's 25 a second.
        const double rate = QJsonDocument::fromJson(answer.toUtf8())["frameRate"].toDouble();
        // The range 20–30 around the generated 25 fps leaves room for frames dropped or counted at
        // the edges of the measuring window.
        QVERIFY2(rate >= 20 && rate <= 30, qPrintable(answer));

        // The sleep control asks the program, which keeps the timer.
        runJs(*m_player, QStringLiteral("document.getElementById('sleep').click()"));
        // The last answer is compared, so earlier answers such as info do not matter.
        QCOMPARE(runJs(*m_player, QStringLiteral("answers[answers.length-1]")).toString(),
                 QStringLiteral("{\"op\":\"sleep\"}"));
    }
};

int main(int argc, char** argv)
{
    // As the program runs the engine.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Lets playback start without a user gesture. Without it, the currentTime checks above would
    // never pass.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--autoplay-policy=no-user-gesture-required");
    QApplication app(argc, argv);
    TestServerTracksE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_tracks_e2e.moc"
