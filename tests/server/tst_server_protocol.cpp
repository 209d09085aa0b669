// Playlist reading, the menu-title format and the ticker/announcement formats,
// checked against the way the program takes them apart.

#include "content/announcements.h"
#include "content/escaping.h"
#include "content/livestream.h"
#include "content/playlist.h"
#include "http/mimetypes.h"
#include "playback/fullscreencontroller.h"
#include "playback/playbackcontroller.h"
#include "tsfixture.h"
#include "vocabulary/titlecodec.h"

#include <QTest>

using namespace zavrek;
using namespace zavrek::server;

namespace {

// The program's reading of a channel title, through its own code where it has a
// function for the step.
struct ProgramView
{
    // Set by PlaybackController::isCategoryTitle on the whole title; every channel title must
    // leave it false, which channelTitleSurvivesTheProgram checks for each row.
    bool category = false;
    QString playerQuery; // what follows "/wmp_player2.asp?" on the wire
    QString videoId;     // the full-screen id
    QString nowPlaying;  // the caption after "baslik="
};

// Each field of the result comes from its own rule, so one title can yield a category flag and the
// other fields together. For a title such as "id=show.tv*son#baslik=Show TV" it gives the query
// "url=show.tv*son", the caption "Show TV", and whatever videoId makes of the full title.
ProgramView readAsProgram(const QString& title)
{
    ProgramView v;
    v.category = PlaybackController::isCategoryTitle(title);
    // Player address: the title from its 4th character; the fragment stays in the
    // engine.
    QString address = QStringLiteral("url=") + title.mid(3);
    // section() with field 0 keeps everything before the first '#', or the whole string when there
    // is none. So a '#' anywhere in the title cuts the query there, and an id that follows a '#'
    // would never reach the server.
    address = address.section(u'#', 0, 0);
    v.playerQuery = address;
    // The id comes from the full title, not from the address cut at '#', so it may rely on text
    // after the fragment mark.
    v.videoId = FullScreenController::videoId(title);
    // Only the first "baslik=" counts, so an encoder must not let that marker appear before the
    // name's own marker; the "markers in name" row puts it inside a name.
    const auto b = title.indexOf(QLatin1String("baslik="));
    // Without the marker the caption stays empty, which fails the name comparison in the test.
    if (b >= 0)
        v.nowPlaying = title.mid(b + 7);
    return v;
}

// Encoded names and ticker text may carry U+200D joiners inside words; removing them leaves what a
// reader sees, so comparisons with the plain name still hold.
QString visible(QString s)
{
    return s.remove(QChar(0x200D));
}

} // namespace

// Each case runs a server-side encoder or parser and then either reads its output back the way the
// program does (readAsProgram, the ticker split) or compares it with fixed text.
class TestServerProtocol : public QObject
{
    Q_OBJECT

private slots:
    // The player picks hls.js, mpegts.js or its media element by these types, and
    // the shared MIME database answers otherwise for several of them.
    void mimeTypeOfServedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        // Each extension maps to one type whatever its case (HABER.TS). ".opus" shares "audio/ogg"
        // with ".ogg". Anything that could render as markup (html, xhtml, xml, also gzipped) falls
        // back to the generic binary type, as unknown names do.
        const QList<std::pair<const char*, const char*>> rows = {
            {"live.m3u8", "application/vnd.apple.mpegurl"},
            {"list.m3u", "audio/x-mpegurl"},
            {"seg.m4s", "video/iso.segment"},
            {"clip.mp4", "video/mp4"},
            {"clip.m4v", "video/mp4"},
            {"song.m4a", "audio/mp4"},
            {"clip.webm", "video/webm"},
            {"song.weba", "audio/webm"},
            {"song.ogg", "audio/ogg"},
            {"song.oga", "audio/ogg"},
            {"clip.ogv", "video/ogg"},
            {"song.opus", "audio/ogg"},
            {"song.mp3", "audio/mpeg"},
            {"song.aac", "audio/aac"},
            {"song.flac", "audio/flac"},
            {"song.wav", "audio/wav"},
            {"haber.ts", "video/mp2t"},
            {"HABER.TS", "video/mp2t"},
            {"logo.png", "image/png"},
            {"logo.jpg", "image/jpeg"},
            {"logo.jpeg", "image/jpeg"},
            {"logo.gif", "image/gif"},
            {"logo.svg", "image/svg+xml"},
            {"logo.webp", "image/webp"},
            {"hls.min.js", "text/javascript; charset=utf-8"},
            {"hls.min.js.map", "application/json"},
            {"style.css", "text/css; charset=utf-8"},
            {"LICENSE.txt", "text/plain; charset=utf-8"},
            // Never a page or a document that runs in the server's own origin.
            {"page.html", "application/octet-stream"},
            {"page.xhtml", "application/octet-stream"},
            {"feed.xml", "application/octet-stream"},
            {"guide.xml.gz", "application/octet-stream"},
            {"README", "application/octet-stream"},
            {"file.unknownkind", "application/octet-stream"},
        };
        // The file name is both the row tag and the data, so a failing row names the file.
        for (const auto& [name, type] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(type);
    }
    void mimeTypeOfServedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        // A directory is prepended so the lookup sees a full served path; the expected type must
        // follow from the name's suffix alone.
        QCOMPARE(http::mimeTypeForFile(QStringLiteral("/srv/data/") + name), type);
    }

    void playlistKeepsGoodEntriesAndReportsJunk()
    {
        const QString text = QStringLiteral(
            "\uFEFF#EXTM3U\n"
            "#EXTINF:-1 tvg-id=\"Show.TV\" tvg-logo=\"https://logo.example/show.png\" "
            "group-title=\"Ulusal\",Show TV\n"
            "https://stream.example/show/index.m3u8\n"
            "this is not an address\n"
            "#EXTINF:-1 tvg-id=\"x\"\n"        // no name
            "http://stream.example/lost.mp4\n" // fine: bare address
            "#EXTINF:-1 group-title=\"Radyo, Pop\",Kral Müzik FM\r\n"
            "http://radio.example:8000/kral.mp3\r\n"
            "#EXTINF:-1,Dangling entry\n"
            "javascript:alert(1)\n"
            "#EXTINF:-1,Escape\n"
            "../../etc/passwd\n"
            "#EXTINF:-1 tvg-id=\"Show.TV\",Show TV again\n"
            "media/local.webm\n"
            "#EXTINF:-1,Last without address\n");
        // parseText takes decoded text, so no encoding detection happens here, unlike
        // Playlist::parse in playlistForms.
        const auto r = Playlist::parseText(text);
        QCOMPARE(r.channels.size(), 4);
        QCOMPARE(r.channels[0].name, QStringLiteral("Show TV"));
        // The id is the tvg-id lowered: "Show.TV" becomes "show.tv".
        QCOMPARE(r.channels[0].id, QStringLiteral("show.tv"));
        QCOMPARE(r.channels[0].group, QStringLiteral("Ulusal"));
        QCOMPARE(r.channels[0].kind, StreamKind::Hls);
        // The nameless #EXTINF is reported, and its address still yields a channel named after the
        // file's stem: "lost.mp4" gives "lost".
        QCOMPARE(r.channels[1].name, QStringLiteral("lost"));
        QCOMPARE(r.channels[2].name, QStringLiteral("Kral Müzik FM"));
        // The quoted group keeps its comma; only the comma after the attributes starts the name.
        QCOMPARE(r.channels[2].group, QStringLiteral("Radyo, Pop"));
        // Without a tvg-id the id is made from the name: lower case, "ü" to "u", spaces to '-'.
        QCOMPARE(r.channels[2].id, QStringLiteral("kral-muzik-fm"));
        QCOMPARE(r.channels[2].kind, StreamKind::Audio);
        // The second "Show.TV" entry gets "-2" appended, so ids stay unique in file order.
        QCOMPARE(r.channels[3].id, QStringLiteral("show.tv-2"));
        // A relative address to a ".webm" file is kept and counted as video.
        QCOMPARE(r.channels[3].kind, StreamKind::Video);
        // Junk line, nameless #EXTINF, the javascript: and ".." addresses, and the
        // trailing entry without an address.
        QCOMPARE(r.problems.size(), 5);
        QVERIFY(r.problems.join('\n').contains(QLatin1String("line 4")));
    }

    // Every form real IPTV and radio lists use, one entry per row.
    void playlistForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("radio");
        QTest::addColumn<QString>("userAgent");
        QTest::addColumn<QString>("referrer");
        QTest::addColumn<int>("problems");
        // Kinds are stored as int so the column is a plain int; the test compares them through
        // int(ch.kind).
        const int hls = int(StreamKind::Hls), video = int(StreamKind::Video),
                  audio = int(StreamKind::Audio), probe = int(StreamKind::Probe);
        QTest::newRow("double quotes")
            << QByteArray("#EXTM3U\n#EXTINF:-1 tvg-id=\"A.tv\" group-title=\"Haber, Spor\",A TV\n"
                          "http://x.example/a/index.m3u8\n")
            << "A TV"
            << "a.tv"
            << "Haber, Spor" << hls << false << ""
            << "" << 0;
        QTest::newRow("single quotes")
            << QByteArray("#EXTINF:-1 tvg-id='b.tv' group-title='Yerel, Ege',B Kanal\n"
                          "http://x.example/b.mp4\n")
            << "B Kanal"
            << "b.tv"
            << "Yerel, Ege" << video << false << ""
            << "" << 0;
        // Unquoted values end at a space, and an apostrophe in the name survives; a duration of 0
        // is accepted like -1.
        QTest::newRow("no quotes")
            << QByteArray(
                   "#EXTINF:0 tvg-id=c.tv tvg-logo=http://l.example/c.png group-title=Ulusal,"
                   "C'nin Kanalı\nhttp://x.example/c.m3u8\n")
            << "C'nin Kanalı"
            << "c.tv"
            << "Ulusal" << hls << false << ""
            << "" << 0;
        // An empty name after the comma falls back to tvg-name, and the id is then made from that
        // name.
        QTest::newRow("tvg-name for an empty name")
            << QByteArray("#EXTINF:-1 tvg-name=\"Kanal D HD\",\nhttp://x.example/d.m3u8\n")
            << "Kanal D HD"
            << "kanal-d-hd"
            << "" << hls << false << ""
            << "" << 0;
        // Without a tvg-id, tvg-name drives the id ("trt-1") while the shown name stays "TRT 1
        // HD".
        QTest::newRow("tvg-name for the id")
            << QByteArray("#EXTINF:-1 tvg-name=\"TRT 1\",TRT 1 HD\nhttp://x.example/t.m3u8\n")
            << "TRT 1 HD"
            << "trt-1"
            << "" << hls << false << ""
            << "" << 0;
        // The radio attribute marks the channel as radio, but an ".m3u8" address still makes it
        // HLS.
        QTest::newRow("hls radio")
            << QByteArray("#EXTINF:-1 radio=\"true\",Radyo HLS\nhttp://x.example/r/radio.m3u8\n")
            << "Radyo HLS"
            << "radyo-hls"
            << "" << hls << true << ""
            << "" << 0;
        // Compare with "no extension": the same kind of address is Audio with radio=true and Probe
        // without it.
        QTest::newRow("radio without extension")
            << QByteArray("#EXTINF:-1 radio=true,Icecast\nhttp://x.example:8000/stream\n")
            << "Icecast"
            << "icecast"
            << "" << audio << true << ""
            << "" << 0;
        // An ".aac" address alone makes the channel audio and radio, with no attribute.
        QTest::newRow("aac radio by address")
            << QByteArray("#EXTINF:-1,Aac\nhttp://x.example/live.aac\n") << "Aac"
            << "aac"
            << "" << audio << true << ""
            << "" << 0;
        // A ".ts" address is Probe, not Video.
        QTest::newRow("ts address")
            << QByteArray("#EXTINF:-1,Ts\nhttp://x.example:8080/u/p/1234.ts\n") << "Ts"
            << "ts"
            << "" << probe << false << ""
            << "" << 0;
        QTest::newRow("no extension")
            << QByteArray("#EXTINF:-1,Bare\nhttp://x.example:8080/u/p/1234\n") << "Bare"
            << "bare"
            << "" << probe << false << ""
            << "" << 0;
        QTest::newRow("extgrp before")
            << QByteArray("#EXTGRP:Belgesel\n#EXTINF:-1,E\nhttp://x.example/e.m3u8\n") << "E"
            << "e"
            << "Belgesel" << hls << false << ""
            << "" << 0;
        // The group-title on the #EXTINF beats an #EXTGRP that comes after it.
        QTest::newRow("extgrp after, group-title wins")
            << QByteArray("#EXTINF:-1 group-title=\"Spor\",F\n#EXTGRP:Belgesel\n"
                          "http://x.example/f.m3u8\n")
            << "F"
            << "f"
            << "Spor" << hls << false << ""
            << "" << 0;
        // User agent and referrer are kept from #EXTVLCOPT; network-caching is dropped without a
        // problem line.
        QTest::newRow("vlc options")
            << QByteArray("#EXTINF:-1,G\n#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11) Kodi\n"
                          "#EXTVLCOPT:http-referrer=https://site.example/\n"
                          "#EXTVLCOPT:network-caching=1000\nhttp://x.example/g.m3u8\n")
            << "G"
            << "g"
            << "" << hls << false << "Mozilla/5.0 (X11) Kodi"
            << "https://site.example/" << 0;
        // Header attributes and #KODIPROP lines, before or after #EXTINF, add no problems and
        // change nothing.
        QTest::newRow("kodiprop ignored quietly")
            << QByteArray("#EXTM3U x-tvg-url=\"http://epg.example/\"\n"
                          "#KODIPROP:inputstream.adaptive.manifest_type=hls\n"
                          "#EXTINF:-1,H\n#KODIPROP:inputstreamaddon=inputstream.adaptive\n"
                          "http://x.example/h.m3u8\n")
            << "H"
            << "h"
            << "" << hls << false << ""
            << "" << 0;
        // The ids fold Turkish letters to ASCII: "Çağrı Ü" becomes "cagri-u".
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,\xC3\x87"
                                                      "a\xC4\x9Fr\xC4\xB1 "
                                                      "\xC3\x9C\r\nhttp://x.example/i.m3u8\r\n")
                                        << "Çağrı Ü"
                                        << "cagri-u"
                                        << "" << hls << false << ""
                                        << "" << 0;
        QTest::newRow("utf-8 without bom")
            << QByteArray("#EXTINF:-1 group-title=\"M\xC3\xBCzik\",\xC4\xB0zmir FM\n"
                          "http://x.example/j.mp3\n")
            << "İzmir FM"
            << "izmir-fm"
            << "Müzik" << audio << true << ""
            << "" << 0;
        // Legacy Turkish files: one problem line says how the file was read.
        QTest::newRow("windows-1254")
            << QByteArray("#EXTM3U\r\n#EXTINF:-1 group-title=\"\xD6\xF0le\",\xC7"
                          "a\xF0r\xFD "
                          "\xDEi\xFEli \xDDzmir M\xFCzik \x93"
                          "Canl\xFD\x94\r\nhttp://x.example/k.m3u8\r\n")
            << "Çağrı Şişli İzmir Müzik “Canlı”"
            << "cagri-sisli-izmir-muzik-canli"
            << "Öğle" << hls << false << ""
            << "" << 1;
        // The expected problem names Windows-1254 (checked below), so these ISO-8859-9 bytes take
        // the same decoding; the letters used have the same codes in both.
        QTest::newRow("iso-8859-9")
            << QByteArray("#EXTINF:-1,\xDE"
                          "anl\xFDurfa \xC7ift\xE7i\nhttp://x.example/l.m3u8\n")
            << "Şanlıurfa Çiftçi"
            << "sanliurfa-ciftci"
            << "" << hls << false << ""
            << "" << 1;
    }
    // Each row holds exactly one entry, parsed from raw bytes so encoding detection runs.
    void playlistForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, group);
        QFETCH(int, kind);
        QFETCH(bool, radio);
        QFETCH(QString, userAgent);
        QFETCH(QString, referrer);
        QFETCH(int, problems);
        const auto r = Playlist::parse(bytes);
        QCOMPARE(r.channels.size(), 1);
        const Channel& ch = r.channels.first();
        QCOMPARE(ch.name, name);
        QCOMPARE(ch.id, id);
        QCOMPARE(ch.group, group);
        QCOMPARE(int(ch.kind), kind);
        QCOMPARE(ch.radio, radio);
        QCOMPARE(ch.userAgent, userAgent);
        QCOMPARE(ch.referrer, referrer);
        // The message prints the problem lines when the count differs.
        QVERIFY2(r.problems.size() == problems, qPrintable(r.problems.join(" / ")));
        // Only the legacy-encoding rows expect a problem, and it must name the decoding used.
        if (problems == 1)
            QVERIFY(r.problems.first().contains(QLatin1String("Windows-1254")));
    }

    // Numbered channels come first in ascending order (3 before 12). Unnumbered ones follow in
    // file order with number 0, and a non-numeric tvg-chno counts as unnumbered.
    void playlistChannelNumbersOrderTheList()
    {
        const auto r = Playlist::parse(
            QByteArray("#EXTM3U\n"
                       "#EXTINF:-1,Unnumbered A\nhttp://x.example/a.m3u8\n"
                       "#EXTINF:-1 tvg-chno=\"12\",Twelve\nhttp://x.example/b.m3u8\n"
                       "#EXTINF:-1 tvg-chno=3,Three\nhttp://x.example/c.m3u8\n"
                       "#EXTINF:-1,Unnumbered B\nhttp://x.example/d.m3u8\n"
                       "#EXTINF:-1 tvg-chno='x',Not a number\nhttp://x.example/e.m3u8\n"));
        QStringList names;
        for (const auto& ch : r.channels)
            names << ch.name + u'/' + QString::number(ch.number);
        QCOMPARE(names, (QStringList{"Three/3", "Twelve/12", "Unnumbered A/0", "Unnumbered B/0",
                                     "Not a number/0"}));
    }

    // Relative paths are accepted, but a leading '/' or any ".." is refused, as are non-web
    // schemes, bare words, a missing host and a straight quote.
    void addressAcceptance_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https") << "https://a.example/x.m3u8" << true;
        QTest::newRow("relative") << "media/hls/index.m3u8" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("dotdot") << "media/../../secret" << false;
        QTest::newRow("bare word") << "bogus" << false;
        QTest::newRow("absolute path") << "/etc/passwd" << false;
        QTest::newRow("no host") << "http:///x" << false;
        QTest::newRow("quote") << "http://a.example/\"onerror=x" << false;
    }
    void addressAcceptance()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QCOMPARE(Playlist::isAcceptableAddress(url), ok);
    }

    void channelTitleSurvivesTheProgram_data()
    {
        QTest::addColumn<QString>("name");
        // Whether the title shows the name as it is, so the menu need not send it.
        QTest::addColumn<bool>("asItIs");
        // Names holding category words are expected to come out changed in the title (asItIs
        // false), yet still read back equal once joiners are removed.
        QTest::newRow("tv") << QStringLiteral("Show TV") << false;
        QTest::newRow("radyo") << QStringLiteral("Radyo Fenomen") << false;
        QTest::newRow("muzik") << QStringLiteral("Kral Müzik") << false;
        QTest::newRow("several") << QStringLiteral("TV Video Reklam Sinema Oyun TVTV") << false;
        QTest::newRow("two words") << QStringLiteral("Dizi Film Kanalı / Cizgi Film") << false;
        // A name without category words or markers appears in the title unchanged.
        QTest::newRow("plain") << QStringLiteral("Haberler") << true;
        QTest::newRow("markers in name") << QStringLiteral("A?id=1*son baslik=B") << false;
        QTest::newRow("question mark") << QStringLiteral("Ne? Neden?id") << false;
        // A '#' in the name leaves the title showing the name as it is; the read-back below must
        // still give the id and the caption.
        QTest::newRow("fragment in name") << QStringLiteral("Kanal #1 & 2") << true;
    }
    // One title must serve every reader at once: the category check, the player query, the
    // full-screen id and the now-playing caption.
    void channelTitleSurvivesTheProgram()
    {
        QFETCH(QString, name);
        QFETCH(bool, asItIs);
        Channel ch;
        ch.name = name;
        // The id goes through makeId, so it takes the same shape as ids made by the parser.
        ch.id = Playlist::makeId(QStringLiteral("Some.TV-ID"));
        const QString title = zavrek::protocol::channelTitle(ch.id, ch.name);
        QCOMPARE(protocol::titleShowsName(ch.id, ch.name, title), asItIs);
        const auto v = readAsProgram(title);
        QVERIFY2(!v.category, qPrintable(title));
        QVERIFY(title.startsWith(QLatin1String("id=")));
        // The server must recover the exact id from what the program sends, after the cut at '#'.
        QCOMPARE(protocol::channelIdFromPlayerQuery(v.playerQuery), ch.id);
        QVERIFY(!v.playerQuery.contains(u'?')); // one '?' per request line
        QCOMPARE(v.videoId, ch.id);
        QCOMPARE(visible(v.nowPlaying), name);
        // The program sends pages of the player pane to the desktop browser while
        // the selection holds "?id=".
        QVERIFY2(!title.contains(QLatin1String("?id=")), qPrintable(title));
    }

    void playerQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("id");
        // The id ends at the first '?' or '*', before or after percent-decoding, and may sit among
        // other parameters.
        QTest::newRow("as sent") << "url=show.tv"
                                 << "show.tv";
        QTest::newRow("legacy second mark") << "url=show.tv?id=show.tv*son%20baslik=X"
                                            << "show.tv";
        QTest::newRow("encoded marks") << "url=show.tv%3Fid%3Dx"
                                       << "show.tv";
        QTest::newRow("star") << "url=abc*son"
                              << "abc";
        QTest::newRow("other params first") << "a=1&url=kanal-2&b=3"
                                            << "kanal-2";
        QTest::newRow("missing") << "x=1"
                                 << "";
        // An id holding characters like '<' yields an empty result rather than a partial id.
        QTest::newRow("script") << "url=%3Cscript%3E"
                                << "";
    }
    void playerQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, id);
        QCOMPARE(protocol::channelIdFromPlayerQuery(query), id);
    }

    void tickerFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("with link") << "Yeni bölüm yarın"
                                   << "https://example.com/a?b=url";
        QTest::newRow("no link") << "Duyuru"
                                 << "";
        // The text holds "url" itself, so tickerStatus must break that word in the text, or the
        // program's split would end the message early.
        QTest::newRow("url inside text") << "Kanal url adresi değişti"
                                         << "https://x.example";
    }
    void tickerFormats()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        // The layout must keep "url" present even when the link is empty. With "Duyuru" and no
        // link, "msgDuyuruurl" gives p = 9, message mid(3, 6) and an empty link from mid(12).
        const QString s = protocol::tickerStatus(text, link);
        // The program: "msg" at the start, message up to the first "url", link after it.
        QVERIFY(s.startsWith(QLatin1String("msg")));
        const auto p = s.indexOf(QLatin1String("url"));
        QCOMPARE(visible(s.mid(3, p - 3)), text);
        QCOMPARE(s.mid(p + 3), link);
    }

    void colourTitle_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("title");
        // Each pair of hex digits becomes a decimal channel: FF, D0, 00 give 255, 208, 0.
        QTest::newRow("yellow") << "FFD000"
                                << "color255,208,0";
        QTest::newRow("lower case") << "0093d6"
                                    << "color0,147,214";
        // Anything other than six hex digits, in either case, yields an empty title.
        QTest::newRow("short") << "FFF"
                               << "";
        QTest::newRow("junk") << "zz0000"
                              << "";
    }
    void colourTitle()
    {
        QFETCH(QString, hex);
        QFETCH(QString, title);
        QCOMPARE(protocol::tickerColourTitle(hex), title);
    }

    void announcementBodySplitsIntoTheTexts()
    {
        // The comment and blank lines are skipped, the second line is trimmed, and " | " splits
        // text from link. The javascript: link is refused, so its item stays with no link and adds
        // the one problem.
        const auto r =
            Announcements::parse(QStringLiteral("# comment\n\nBirinci duyuru\n  Tom & Jerry "
                                                "<b>yarın</b>  \n\"Alıntı\" | https://z.example/a\n"
                                                "Kötü bağlantı | javascript:alert(1)\ttab\n"));
        QCOMPARE(r.items.size(), 4);
        QCOMPARE(r.items[2].link, QStringLiteral("https://z.example/a"));
        QCOMPARE(r.items[3].link, QString());
        QCOMPARE(r.problems.size(), 1);
        const QString body = Announcements::body(r.items);
        const auto pieces = body.split(QLatin1String("<BR>"));
        // Every item, the last one too, is followed by "<BR>", so four items split into five
        // pieces.
        QCOMPARE(pieces.size(), 5);
        QCOMPARE(pieces[0], QStringLiteral("Birinci duyuru"));
        // Markup in an item is escaped rather than passed through.
        QCOMPARE(pieces[1], QStringLiteral("Tom &amp; Jerry &lt;b&gt;yarın&lt;/b&gt;"));
        QCOMPARE(pieces[2], QStringLiteral("”Alıntı”")); // no straight quote reaches news.dat
        QCOMPARE(pieces[4], QString());
        QVERIFY(!body.contains(u'\n'));
    }

    void escaping()
    {
        // All five markup characters are replaced, the single quote by its numeric form.
        QCOMPARE(html::escape(QStringLiteral("<a href=\"x\">'&'</a>")),
                 QStringLiteral("&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"));
        const QString js = html::jsString(QStringLiteral("</script><!--\"\\\n\u2028"));
        QVERIFY(!js.contains(u'<'));
        QVERIFY(!js.contains(u'\n'));
        QCOMPARE(js, QStringLiteral("\"\\u003c/script\\u003e\\u003c!--\\\"\\\\\\n\\u2028\""));
    }

    // The live window over a loop of three segments (2 s, 2 s, 1 s).
    void liveWindowSlides_data()
    {
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral(
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:%1\n"
            "#EXT-X-DISCONTINUITY-SEQUENCE:%2\n");
        // At 500 ms only segment 0 has begun, so the list holds just a.ts with both sequences at
        // 0.
        QTest::newRow("start") << qint64(500) << head.arg(0).arg(0) + "#EXTINF:2.000,\na.ts\n";
        // The loop lasts 5 s, so 9500 ms is 4.5 s into the second pass, in c (global segment 5).
        // The list holds segments 2 to 4 with media sequence 2, and a discontinuity marks where
        // a.ts starts the pass again.
        QTest::newRow("one loop on")
            << qint64(5000 + 4500)
            << head.arg(2).arg(0) + "#EXTINF:1.000,\nc.ts\n#EXT-X-DISCONTINUITY\n"
                                    "#EXTINF:2.000,\na.ts\n#EXTINF:2.000,\nb.ts\n";
        // 5,000,002,500 ms is 1000 passes plus 2.5 s, in b of pass 1000 (global 3001). The list
        // holds 2998 to 3000, and the discontinuity sequence is 999 because its first segment lies
        // in pass 999.
        QTest::newRow("far on") << qint64(5000) * 1000 + 2500
                                << head.arg(3000 - 2).arg(999) +
                                       "#EXTINF:2.000,\nb.ts\n#EXTINF:1.000,\nc.ts\n"
                                       "#EXT-X-DISCONTINUITY\n#EXTINF:2.000,\na.ts\n";
    }
    void liveWindowSlides()
    {
        QFETCH(qint64, nowMs);
        QFETCH(QString, expected);
        // The source uses CRLF, durations written as "2.0", "2" and "1.000000", and an end tag;
        // the window writes every duration with three decimals and never ends the list.
        const auto loop = livestream::loopSegments(QStringLiteral(
            "#EXTM3U\r\n#EXT-X-TARGETDURATION:2\r\n#EXTINF:2.0,\r\na.ts\r\n#EXTINF:2,\r\nb.ts\r\n"
            "#EXTINF:1.000000,\r\nc.ts\r\n#EXT-X-ENDLIST\r\n"));
        QCOMPARE(loop.size(), 3);
        // The last argument matches the three segments the longer rows list.
        QCOMPARE(livestream::slidingWindow(loop, nowMs, 3), expected);
    }

    void liveNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("source");
        // A "live.m3u8" maps to "loop.m3u8" in the same folder, while another name ending
        // ".live.m3u8" maps to nothing.
        QTest::newRow("hls") << "media/canli/live.m3u8"
                             << "media/canli/loop.m3u8";
        QTest::newRow("hls top") << "live.m3u8"
                                 << "loop.m3u8";
        // For mp3 and ts, ".live" before the extension is dropped to name the source; with nothing
        // before ".live" there is no source.
        QTest::newRow("radio") << "media/ritim.live.mp3"
                               << "media/ritim.mp3";
        QTest::newRow("plain file") << "media/ritim.mp3"
                                    << "";
        QTest::newRow("bare suffix") << "media/.live.mp3"
                                     << "";
        QTest::newRow("other live") << "media/x.live.m3u8"
                                    << "";
        QTest::newRow("raw ts") << "media/haber.live.ts"
                                << "media/haber.ts";
        QTest::newRow("bare ts suffix") << "media/.live.ts"
                                        << "";
        QTest::newRow("plain ts") << "media/haber.ts"
                                  << "";
    }
    void liveNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, source);
        QCOMPARE(livestream::loopSourceOf(path), source);
    }

    void mp3Rate_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("first");
        // The rate is in bytes per second: 64 kbit/s gives 8000 and 128 kbit/s gives 16000.
        // "first" is the offset of the sound frame used.
        QTest::newRow("mpeg1 64k") << QByteArray::fromHex("fffb50c40000") << 8000 << 0;
        QTest::newRow("mpeg1 128k after junk")
            << QByteArray::fromHex("0000fffb90640000") << 16000 << 2;
        QTest::newRow("mpeg2 64k") << QByteArray::fromHex("fff380c40000") << 8000 << 0;
        // The frame is found after the tag and the two bytes appended to it, at offset 12.
        QTest::newRow("after id3") << QByteArray::fromHex("49443303000000000002") +
                                          QByteArray(2, 'x') + QByteArray::fromHex("fffb50c4")
                                   << 8000 << 12;
        // Both failures give 0 and leave the offset at -1.
        QTest::newRow("not mp3") << QByteArray("hello world") << 0 << -1;
        QTest::newRow("bad rate") << QByteArray::fromHex("fffbf0c40000") << 0 << -1;
        // An encoder's length frame (64k, 44.1 kHz, 208 bytes) before the sound
        // (128k): a station starts with the sound.
        QByteArray info = QByteArray::fromHex("fffb50c4") + QByteArray(32, 0) + "Info";
        // The encoder's length frame is padded to 208 bytes, so the next frame starts where the
        // expected offset says.
        info.resize(208, 0);
        QTest::newRow("info frame skipped")
            << info + QByteArray::fromHex("fffb90640000") << 16000 << 208;
        // A length frame with nothing after it is used itself, at offset 0 with its own rate.
        QTest::newRow("xing frame without a frame after it")
            << QByteArray::fromHex("fffb50c4") + QByteArray(17, 0) + "Xing" << 8000 << 0;
    }
    void mp3Rate()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, rate);
        QFETCH(int, first);
        // The offset is written through the pointer; starting at -1 shows whether it was set.
        qsizetype at = -1;
        QCOMPARE(livestream::mp3ByteRate(head, &at), rate);
        QCOMPARE(int(at), first);
    }

    // The pace of a looped transport stream comes from its own clock.
    void tsRate_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("rate");
        // 100 packets between clock references one second (90000 ticks) apart.
        QTest::newRow("one second") << transportStream(101, {0, 50, 100}, 900) << 18800;
        // The same 100-packet span at 450 instead of 900 doubles the rate to 37600, found after
        // three bytes of junk.
        QTest::newRow("after junk")
            << QByteArray("xyz") + transportStream(101, {0, 100}, 450) << 37600;
        // A second programme's clock (on another PID) is not mixed in.
        QTest::newRow("first pid only")
            << transportStream(51, {0, 50}, 900) + transportStream(50, {0}, 90000000, 0x200)
            << 18800;
        // A rate needs two references on one PID that move forward and uninterrupted packet sync;
        // each of these rows breaks one of those and gives 0.
        QTest::newRow("one reference") << transportStream(20, {3}, 900) << 0;
        QTest::newRow("clock stands still") << transportStream(20, {0, 10}, 0) << 0;
        QTest::newRow("lost sync")
            << transportStream(10, {0}, 900) + "x" + transportStream(10, {0, 5}, 900) << 0;
        QTest::newRow("not ts") << QByteArray("hello world") << 0;
    }
    void tsRate()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, rate);
        QCOMPARE(livestream::tsByteRate(data), rate);
    }

    // A looped transport stream goes on in time: every clock reference and time
    // stamp moves on, past the 33-bit wrap too, and nothing else changes.
    void tsShift_data()
    {
        QTest::addColumn<QList<qint64>>("before"); // PCR, PTS, DTS
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<QList<qint64>>("after");
        // 24 s at 90000 ticks per second is 2160000 ticks, added to each stamp.
        QTest::newRow("24 s on") << QList<qint64>{900, 9000, 5400} << qint64(2160000)
                                 << QList<qint64>{2160900, 2169000, 2165400};
        const qint64 top = (qint64(1) << 33) - 1;
        // Sums wrap modulo 2^33: top + 1000 is 2^33 + 999, giving 999, and the other two follow
        // the same way.
        QTest::newRow("wraps") << QList<qint64>{top, top - 10, top - 100} << qint64(1000)
                               << QList<qint64>{999, 989, 899};
        // 0x1fffffffe + 1 reaches top exactly without wrapping, and 0x155555555 has alternating
        // bits.
        QTest::newRow("odd stamps") << QList<qint64>{1, 0x1fffffffeLL, 0x155555555LL} << qint64(1)
                                    << QList<qint64>{2, top, 0x155555556LL};
    }
    void tsShift()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(qint64, ticks);
        QFETCH(QList<qint64>, after);
        // One packet carries PCR, PTS and DTS, a second carries a clock reference of 0, and a
        // third carries none.
        QByteArray data = pesPacket(before[0], before[1], before[2]) + transportStream(1, {0}, 0) +
                          transportStream(1, {}, 0);
        // This first reads the fixture back, so a later mismatch comes from the shift.
        QCOMPARE(pesPacketStamps(data), before);
        const QByteArray original = data;
        // The shift works in place on the raw buffer, packet by packet.
        livestream::shiftTimestamps(data.data(), data.size(), ticks);
        QCOMPARE(pesPacketStamps(data), after);
        // The second packet's reference starts at 0, so afterwards it equals the shift wrapped to
        // 33 bits, for example 2160000.
        QCOMPARE(pesPacketStamps(data.mid(188)).first(), ticks & ((qint64(1) << 33) - 1));
        // Only the stamps' bits changed.
        QCOMPARE(data.mid(0, 6), original.mid(0, 6));
        QCOMPARE(data.mid(11, 10), original.mid(11, 10));
        QCOMPARE(data.mid(31, 188 - 31), original.mid(31, 188 - 31));
        QCOMPARE(data.mid(2 * 188), original.mid(2 * 188));
        // A part-packet at the end is left alone.
        QByteArray cut = pesPacket(5, 5, 5).left(100);
        const QByteArray cutBefore = cut;
        // Only 100 of 188 bytes exist, so nothing is rewritten, even with a full second of ticks.
        livestream::shiftTimestamps(cut.data(), cut.size(), 90000);
        QCOMPARE(cut, cutBefore);
    }
};

// No widget or engine is created, so a core application is enough.
QTEST_GUILESS_MAIN(TestServerProtocol)
#include "tst_server_protocol.moc"
