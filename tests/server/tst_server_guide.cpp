// The XMLTV guide reader and the store that keeps it: times with their zones,
// plain and gzip files, broken files, and which files a playlist may name.

#include "content/guide.h"
#include "content/guidestore.h"
#include "content/gunzip.h"
#include "content/xmlbound.h"
#include "http/compression.h"
#include "service/embeddedserver.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace zavrek;
using namespace zavrek::server;

namespace {

// Status line and body of a GET on loopback.
QPair<int, QByteArray> fetch(quint16 port, const QByteArray& target)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(3000))
        return {0, {}};
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
            "\r\nConnection: close\r\n\r\n");
    QByteArray all;
    while (s.waitForReadyRead(5000))
        all += s.readAll();
    const auto end = all.indexOf("\r\n\r\n");
    return {all.mid(9, 3).toInt(), end < 0 ? QByteArray() : all.mid(end + 4)};
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

qint64 utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
}

// A guide around 13 December 2026, 15:00 UTC.
const qint64 kNow = utc(2026, 12, 13, 15, 0);

const QByteArray kGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="test">
  <channel id="ShowTV.tr"><display-name>Show TV</display-name></channel>
  <programme start="20261213170000 +0300" stop="20261213183000 +0300" channel="ShowTV.tr">
    <title lang="tr">Öğle Haberleri &amp; Hava</title><desc>...</desc>
  </programme>
  <programme start="20261213183000 +0300" stop="20261213200000 +0300" channel="ShowTV.tr">
    <title>Akşam Dizisi</title>
  </programme>
  <programme start="20261213120000 -0500" channel="ShowTV.tr"><title>Gece</title></programme>
  <programme start="20261213150000" stop="20261213160000" channel="radyo"><title>UTC</title></programme>
  <programme start="202612131600" stop="202612131700" channel="radyo"><title>Dakikalı</title></programme>
  <programme start="20250101000000 +0000" stop="20250101010000 +0000" channel="radyo"><title>Eski</title></programme>
  <programme start="yesterday" stop="20261213160000" channel="radyo"><title>Bozuk</title></programme>
  <programme start="20261213160000" stop="20261213150000" channel="radyo"><title>Ters</title></programme>
  <programme start="20261213160000" stop="20261213170000" channel=""><title>Kanalsız</title></programme>
</tv>
)";

} // namespace

class TestServerGuide final : public QObject
{
    Q_OBJECT

private slots:
    // Every reader that inflates does it through one inflater: pieces of any
    // size, members one after another, and a cap that stops a bomb early.
    void inflates_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<qint64>("maxOutput");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("state");
        const QByteArray text = "<tv>" + QByteArray(300000, 'a') + "</tv>";
        const QByteArray gz = http::gzip(text);
        const int ended = int(Gunzip::State::Ended);
        const int running = int(Gunzip::State::Running);
        QTest::newRow("whole") << gz << int(gz.size()) << qint64(1 << 20) << text << running;
        QTest::newRow("byte by byte") << gz << 1 << qint64(1 << 20) << text << running;
        QTest::newRow("two members")
            << gz + http::gzip("<x/>") << 7000 << qint64(1 << 20) << text + "<x/>" << running;
        QTest::newRow("trailing zeros ignored")
            << gz + QByteArray(16, '\0') << 100 << qint64(1 << 20) << text << ended;
        QTest::newRow("exactly the cap") << gz << 4096 << qint64(text.size()) << text << running;
        QTest::newRow("one byte over the cap") << gz << 4096 << qint64(text.size() - 1)
                                               << QByteArray() << int(Gunzip::State::TooLarge);
        QTest::newRow("cut short")
            << gz.left(gz.size() / 2) << 512 << qint64(1 << 20) << QByteArray() << running;
        static const char broken[] = "\x1f\x8b\x08\0broken stream";
        QTest::newRow("broken") << QByteArray(broken, sizeof broken - 1) << 3 << qint64(1 << 20)
                                << QByteArray() << int(Gunzip::State::Broken);
    }

    void inflates()
    {
        QFETCH(QByteArray, packed);
        QFETCH(int, pieceBytes);
        QFETCH(qint64, maxOutput);
        QFETCH(QByteArray, expected);
        QFETCH(int, state);
        Gunzip gunzip(maxOutput);
        QByteArray out;
        qsizetype largest = 0;
        for (qsizetype at = 0; at < packed.size(); at += pieceBytes) {
            gunzip.feed(packed.mid(at, pieceBytes));
            for (QByteArray piece = gunzip.read(1000); !piece.isEmpty();
                 piece = gunzip.read(1000)) {
                largest = std::max(largest, piece.size());
                out += piece;
            }
        }
        QCOMPARE(int(gunzip.state()), state);
        // What a reader holds at a time is the piece it asked for, whatever came in.
        QVERIFY(largest <= 1000);
        QCOMPARE(Gunzip::inflateAll(packed, maxOutput), expected);
        if (!expected.isEmpty()) {
            QCOMPARE(out, expected);
            QVERIFY(gunzip.complete());
        } else {
            QVERIFY(!gunzip.complete() || gunzip.state() != Gunzip::State::Running);
            QVERIFY(!gunzip.problem().isEmpty());
        }
    }

    // What the XML reader is handed: text runs cut where a character and an
    // entity end, markup whole or refused, however the document is cut up.
    void xmlIsBounded_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        QTest::newRow("short text") << QByteArray("<t>abc</t>") << QByteArray("<t>abc</t>");
        QTest::newRow("long text") << QByteArray("<t>abcdefgh</t>") << QByteArray("<t>abcd</t>");
        QTest::newRow("a letter is not split")
            << QByteArray("<t>abcş</t>") << QByteArray("<t>abcş</t>");
        QTest::newRow("a letter past the cap")
            << QByteArray("<t>abcdş</t>") << QByteArray("<t>abcd</t>");
        QTest::newRow("an entity is not split")
            << QByteArray("<t>abc&amp;def</t>") << QByteArray("<t>abc&amp;</t>");
        QTest::newRow("an entity past the cap")
            << QByteArray("<t>abcd&amp;</t>") << QByteArray("<t>abcd</t>");
        QTest::newRow("cdata") << QByteArray("<t><![CDATA[a<b>cdef]]></t>")
                               << QByteArray("<t><![CDATA[a<b>]]></t>");
        QTest::newRow("cdata ending in brackets")
            << QByteArray("<t><![CDATA[ab]]]]></t>") << QByteArray("<t><![CDATA[ab]]]]></t>");
        QTest::newRow("quoted >") << QByteArray("<a b=\"x>y\" c='>'>abcdef</a>")
                                  << QByteArray("<a b=\"x>y\" c='>'>abcd</a>");
        QTest::newRow("declaration and instruction")
            << QByteArray(
                   "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY x \"y>\">]><tv>abcdef</tv>")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY x \"y>\">]><tv>abcd</tv>");
        QTest::newRow("comment") << QByteArray("<!-- a > b -->abcdef<!---->")
                                 << QByteArray("<!-- a > b -->abcd<!---->");
        QTest::newRow("long tag") << "<t a=\"" + QByteArray(100, 'x') + "\"/>" << QByteArray();
        QTest::newRow("long comment") << "<!--" + QByteArray(100, 'x') + "-->" << QByteArray();
        QTest::newRow("unclosed quote") << "<t a=\"" + QByteArray(100, '>') << QByteArray();
    }

    void xmlIsBounded()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, expected);
        for (const qsizetype step : {document.size(), qsizetype(1), qsizetype(3)}) {
            XmlBound bound(4, 64);
            QByteArray out;
            QString error;
            for (qsizetype at = 0; at < document.size() && error.isEmpty(); at += step)
                out += bound.pass(document.mid(at, step), &error);
            QCOMPARE(error.isEmpty(), !expected.isEmpty());
            if (!expected.isEmpty())
                QCOMPARE(out, expected);
        }
    }

    // A title or name of any length is kept as its first few hundred characters.
    void longTextsAreCut_data()
    {
        QTest::addColumn<int>("titleChars");
        QTest::newRow("short") << 10;
        QTest::newRow("at the cap") << int(Guide::maxTitleChars);
        QTest::newRow("a description's length") << 6000;
        QTest::newRow("ten megabytes") << 10 * 1024 * 1024;
    }

    void longTextsAreCut()
    {
        QFETCH(int, titleChars);
        const QByteArray title = QByteArray("Ğ") + QByteArray(titleChars - 1, 'a');
        const QByteArray guide =
            "<tv><channel id=\"k\"><display-name>" + QByteArray(titleChars, 'K') +
            "</display-name></channel><programme start=\"20261213150000 +0000\" "
            "stop=\"20261213160000 +0000\" channel=\"k\"><title>" +
            title + "</title><desc>" + title + "</desc></programme></tv>";
        const auto r = Guide::parse(http::gzip(guide), Guide::windowAround(kNow));
        QVERIFY2(r.usable, qPrintable(r.problems.join(u'\n')));
        const QString kept = r.programmes.value(QStringLiteral("k")).value(0).title;
        QCOMPARE(kept,
                 QString::fromUtf8(title.left(std::min<int>(titleChars, Guide::maxTitleChars) + 1))
                     .left(Guide::maxTitleChars));
        QCOMPARE(r.names.size(), 1);
        QVERIFY(r.names.cbegin().key().size() <= Guide::maxNameChars);
    }

    void timesKeepTheirZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("istanbul") << "20261213180000 +0300" << utc(2026, 12, 13, 15, 0);
        QTest::newRow("new york") << "20261213100000 -0500" << utc(2026, 12, 13, 15, 0);
        QTest::newRow("half hour zone") << "20261213203000 +0530" << utc(2026, 12, 13, 15, 0);
        QTest::newRow("no zone is UTC") << "20261213150000" << utc(2026, 12, 13, 15, 0);
        QTest::newRow("no seconds") << "202612131500 +0000" << utc(2026, 12, 13, 15, 0);
        QTest::newRow("over midnight") << "20261214010000 +0300" << utc(2026, 12, 13, 22, 0);
        QTest::newRow("seconds") << "20261213150007 +0000" << utc(2026, 12, 13, 15, 0, 7);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("words") << "tomorrow" << qint64(-1);
        QTest::newRow("month 13") << "20261313150000 +0000" << qint64(-1);
        QTest::newRow("bad zone") << "20261213150000 +3" << qint64(-1);
        QTest::newRow("zone name") << "20261213150000 EST" << qint64(-1);
        QTest::newRow("too short") << "2026121315" << qint64(-1);
    }
    void timesKeepTheirZone()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(Guide::parseTime(text), expected);
    }

    void readsPlainAndGzip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << kGuide;
        QTest::newRow("gzip") << http::gzip(kGuide);
        QTest::newRow("plain with BOM") << QByteArray("\xEF\xBB\xBF" + kGuide);
    }
    void readsPlainAndGzip()
    {
        QFETCH(QByteArray, bytes);
        const auto r = Guide::parse(bytes, Guide::windowAround(kNow));
        QVERIFY2(r.usable, qPrintable(r.problems.join('\n')));
        // Channels by the guide's id in lower case, as the playlist's tvg-id is matched.
        const auto show = r.programmes.value(QStringLiteral("showtv.tr"));
        QCOMPARE(show.size(), 3);
        QCOMPARE(show[0].title, QStringLiteral("Öğle Haberleri & Hava"));
        QCOMPARE(show[0].start, utc(2026, 12, 13, 14, 0));
        QCOMPARE(show[0].stop, utc(2026, 12, 13, 15, 30));
        QCOMPARE(show[1].title, QStringLiteral("Akşam Dizisi"));
        // Without a stop, a programme ends where the next begins (17:00 -0500 = 17:00 UTC).
        QCOMPARE(show[2].title, QStringLiteral("Gece"));
        QCOMPARE(show[2].start, utc(2026, 12, 13, 17, 0));
        QVERIFY(show[2].stop > show[2].start);
        const auto radio = r.programmes.value(QStringLiteral("radyo"));
        QStringList titles;
        for (const auto& p : radio)
            titles << p.title;
        // Out of the window (2025), broken times, stop before start and a programme
        // without a channel are all left out, and said.
        QCOMPARE(titles, (QStringList{"UTC", "Dakikalı"}));
        QVERIFY(r.problems.join('\n').contains(QLatin1String("3 programmes")));
    }

    void overlapsAreCut()
    {
        const QByteArray xml = "<tv><programme start=\"20261213150000\" stop=\"20261213170000\" "
                               "channel=\"a\"><title>Uzun</title></programme>"
                               "<programme start=\"20261213160000\" stop=\"20261213170000\" "
                               "channel=\"a\"><title>Sonra</title></programme></tv>";
        const auto r = Guide::parse(xml, Guide::windowAround(kNow));
        const auto list = r.programmes.value(QStringLiteral("a"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].stop, list[1].start);
    }

    void badGuidesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("#EXTM3U\n#EXTINF:-1,x\nhttp://a/b\n");
        QTest::newRow("other document") << QByteArray("<html><body>tv</body></html>");
        QTest::newRow("cut short") << kGuide.left(kGuide.size() / 2);
        QTest::newRow("gzip cut short") << http::gzip(kGuide).left(200);
        QByteArray corrupt = http::gzip(kGuide);
        for (qsizetype i = 20; i < corrupt.size() - 10; i += 7)
            corrupt[i] = char(corrupt[i] ^ 0x5a);
        QTest::newRow("gzip corrupt") << corrupt;
        QTest::newRow("binary") << QByteArray("\x1f\x8b\x08\x00garbage garbage", 19);
        QTest::newRow("entity bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                          "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
                          "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><tv><programme "
                          "start=\"20261213150000\" "
                          "channel=\"a\"><title>&f;&f;&f;&f;</title></programme></tv>");
    }
    void badGuidesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const auto r = Guide::parse(bytes, Guide::windowAround(kNow));
        QVERIFY(!r.usable);
        QVERIFY(r.programmes.isEmpty());
        QVERIFY(!r.problems.isEmpty());
    }

    void playlistNamesOnlyFilesBesideIt_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // relative to the playlist's folder, or empty
        QTest::newRow("beside") << "guide.xml.gz"
                                << "guide.xml.gz";
        QTest::newRow("below") << "epg/guide.xml"
                               << "epg/guide.xml";
        QTest::newRow("up") << "../etc/guide.xml"
                            << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("file url") << "file:///etc/passwd"
                                  << "";
        QTest::newRow("web") << "https://epg.example/guide.xml.gz"
                             << "";
        QTest::newRow("backslash") << "..\\guide.xml"
                                   << "";
    }
    void playlistNamesOnlyFilesBesideIt()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QString why;
        const QString got = GuideStore::resolve(QStringLiteral("/srv/tv/list.m3u"), address, &why);
        QCOMPARE(got, expected.isEmpty() ? QString() : QStringLiteral("/srv/tv/") + expected);
        QCOMPARE(why.isEmpty(), !expected.isEmpty());
    }

    // A bad guide in place of a good one keeps the good one; the store matches
    // channels by tvg-id (any case) and hands out what has not ended.
    void storeKeepsTheLastGoodGuide()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("guide.xml"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        auto at = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                       .toString(QStringLiteral("yyyyMMddHHmmss")) +
                   QStringLiteral(" +0000");
        };
        const qint64 hour = 3600 * 1000;
        const qint64 start = now - now % hour;
        QByteArray xml = "<tv>";
        for (int i = -1; i < 3; ++i)
            xml +=
                QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"Show.TR\"><title>P%3"
                               "</title></programme>")
                    .arg(at(start + i * hour), at(start + (i + 1) * hour))
                    .arg(i)
                    .toUtf8();
        xml += "</tv>";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(xml);
        }
        QMutex logMutex;
        QStringList log;
        GuideStore store(path, [&](const QString& line) {
            QMutexLocker lock(&logMutex);
            log << line;
        });
        store.refresh({}, {});
        QVERIFY(store.waitIdle(10000));
        Channel ch;
        ch.id = QStringLiteral("show-tv");
        ch.tvgId = QStringLiteral("show.tr");
        auto titles = [&] {
            QStringList out;
            for (const auto& p : store.upcoming(ch, now, 2))
                out << p.title;
            return out;
        };
        QCOMPARE(titles(), (QStringList{"P0", "P1"}));
        QByteArray etag;
        const QByteArray json = store.nowJson({ch}, 1, now, &etag);
        QVERIFY2(json.contains("\"show-tv\":[[") && json.contains("\"P0\""), json.constData());
        QVERIFY(!etag.isEmpty());

        // Broken on disk (a different size, so it is seen as changed): kept.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<tv><programme start=");
        }
        store.refresh({}, {});
        QVERIFY(store.waitIdle(10000));
        QCOMPARE(titles(), (QStringList{"P0", "P1"}));
        QMutexLocker lock(&logMutex);
        QVERIFY2(log.join('\n').contains(QLatin1String("keeping the last good guide")),
                 qPrintable(log.join('\n')));
    }

    // The guide the playlist names beside it reaches the menu's JSON and the
    // player page; a broken guide leaves the pages working without programmes.
    void serverShowsTheGuideAndSurvivesABadOne()
    {
        QTemporaryDir dir;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 hour = 3600 * 1000;
        auto at = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                       .toString(QStringLiteral("yyyyMMddHHmmss"))
                       .toUtf8() +
                   " +0000";
        };
        const QByteArray guide =
            "<tv><programme start=\"" + at(now - hour) + "\" stop=\"" + at(now + hour) +
            "\" channel=\"ShowTV.tr\"><title>Ana Haber"
            "</title></programme><programme start=\"" +
            at(now + hour) + "\" stop=\"" + at(now + 2 * hour) +
            "\" channel=\"ShowTV.tr\"><title>Gece Filmi</title></programme></tv>";
        writeFile(dir.filePath(QStringLiteral("epg.xml.gz")), http::gzip(guide));
        writeFile(dir.filePath(QStringLiteral("list.m3u")),
                  "#EXTM3U url-tvg=\"epg.xml.gz\"\n"
                  "#EXTINF:-1 tvg-id=\"ShowTV.tr\",Show TV\nhttps://a.example/show.m3u8\n"
                  "#EXTINF:-1 tvg-id=\"none\",Radyo\nhttps://a.example/r.mp3\n");
        QMutex logMutex;
        QStringList log;
        auto options = ServerOptions::defaults();
        options.playlistFile = dir.filePath(QStringLiteral("list.m3u"));
        options.log = [&](const QString& line) {
            QMutexLocker lock(&logMutex);
            log << line;
        };
        EmbeddedServer server;
        QVERIFY(server.start(options, EmbeddedServer::Access::Open));
        QTRY_VERIFY(fetch(server.port(), "/guide/now.json").second.contains("Ana Haber"));
        const auto json = fetch(server.port(), "/guide/now.json");
        QCOMPARE(json.first, 200);
        QVERIFY(json.second.contains("\"showtv.tr\":[[") && json.second.contains("Gece Filmi"));
        QVERIFY(!json.second.contains("\"none\""));
        const auto player = fetch(server.port(), "/wmp_player2.asp?url=showtv.tr");
        QVERIFY(player.second.contains("Ana Haber") && player.second.contains("id=\"programme\""));

        // Broken in place: the last good guide stays, the pages answer.
        writeFile(dir.filePath(QStringLiteral("epg.xml.gz")), http::gzip(guide).left(40));
        fetch(server.port(), "/guide/now.json");
        QTRY_VERIFY([&] {
            QMutexLocker lock(&logMutex);
            return log.join('\n').contains(QLatin1String("keeping the last good guide"));
        }());
        QVERIFY(fetch(server.port(), "/guide/now.json").second.contains("Ana Haber"));
        QCOMPARE(fetch(server.port(), "/zavrek_tr_v3/menu4.asp").first, 200);

        // A list whose guide was never good: no programmes, the pages work.
        writeFile(dir.filePath(QStringLiteral("list.m3u")),
                  "#EXTM3U url-tvg=\"../../etc/passwd\"\n"
                  "#EXTINF:-1 tvg-id=\"ShowTV.tr\",Show TV 2\nhttps://a.example/show.m3u8\n");
        QTRY_VERIFY(fetch(server.port(), "/zavrek_tr_v3/menu4.asp").second.contains("Show TV 2"));
        QTRY_COMPARE(fetch(server.port(), "/guide/now.json").second,
                     QByteArray("{\"channels\":{}}"));
        QCOMPARE(fetch(server.port(), "/wmp_player2.asp?url=showtv.tr").first, 200);
        QMutexLocker lock(&logMutex);
        QVERIFY(log.join('\n').contains(QLatin1String("only a path relative")));
    }

    // The menu asks for the rows in view by id: the answer holds those the guide
    // knows, nothing else, and a request past any screenful is cut short.
    void menuGetsTheChannelsInView_data()
    {
        QTest::addColumn<QByteArray>("ids");
        QTest::addColumn<QStringList>("answered");
        QTest::newRow("one") << QByteArray("showtv.tr") << QStringList{"showtv.tr"};
        QTest::newRow("two") << QByteArray("kanald.tr,showtv.tr")
                             << QStringList{"showtv.tr", "kanald.tr"};
        QTest::newRow("unknown beside known")
            << QByteArray("nothing,kanald.tr,,") << QStringList{"kanald.tr"};
        QTest::newRow("without a guide") << QByteArray("radyo") << QStringList{};
        QTest::newRow("empty") << QByteArray("") << QStringList{};
        QByteArray many;
        for (int i = 0; i < 600; ++i)
            many += "x" + QByteArray::number(i) + ',';
        QTest::newRow("more than a screenful") << many + "showtv.tr" << QStringList{};
    }
    void menuGetsTheChannelsInView()
    {
        QFETCH(QByteArray, ids);
        QFETCH(QStringList, answered);
        QTemporaryDir dir;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 hour = 3600 * 1000;
        auto at = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                       .toString(QStringLiteral("yyyyMMddHHmmss"))
                       .toUtf8() +
                   " +0000";
        };
        QByteArray guide = "<tv>";
        for (const char* channel : {"ShowTV.tr", "KanalD.tr"})
            guide += "<programme start=\"" + at(now - hour) + "\" stop=\"" + at(now + hour) +
                     "\" channel=\"" + channel + "\"><title>Haber</title></programme>";
        guide += "</tv>";
        writeFile(dir.filePath(QStringLiteral("epg.xml")), guide);
        writeFile(dir.filePath(QStringLiteral("list.m3u")),
                  "#EXTM3U url-tvg=\"epg.xml\"\n"
                  "#EXTINF:-1 tvg-id=\"ShowTV.tr\",Show TV\nhttps://a.example/show.m3u8\n"
                  "#EXTINF:-1 tvg-id=\"KanalD.tr\",Kanal D\nhttps://a.example/d.m3u8\n"
                  "#EXTINF:-1 tvg-id=\"radyo\",Radyo\nhttps://a.example/r.mp3\n");
        auto options = ServerOptions::defaults();
        options.playlistFile = dir.filePath(QStringLiteral("list.m3u"));
        options.log = [](const QString&) {};
        EmbeddedServer server;
        QVERIFY(server.start(options, EmbeddedServer::Access::Open));
        QTRY_VERIFY(fetch(server.port(), "/guide/now.json").second.contains("Haber"));

        const auto reply = fetch(server.port(), "/guide/now.json?ids=" + ids);
        QCOMPARE(reply.first, 200);
        const QJsonObject channels = QJsonDocument::fromJson(reply.second)
                                         .object()
                                         .value(QLatin1String("channels"))
                                         .toObject();
        QStringList got = channels.keys();
        got.sort();
        answered.sort();
        QCOMPARE(got, answered);
    }
};

QTEST_GUILESS_MAIN(TestServerGuide)
#include "tst_server_guide.moc"
