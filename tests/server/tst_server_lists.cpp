// The user's lists in the server: fetched from a provider on loopback as a careful
// client fetches (conditional requests, gzip, redirects, time-outs, limits), kept
// as last good copies, never replaced by an answer that is not a list; guides
// from the web matched by tvg-id and by name; and the pure pieces the program
// shares (channel ids, masking of secrets, provider addresses, answer kinds).

#include "tst_server_lists_provider.h"

#include "content/guide.h"
#include "content/playlist.h"
#include "service/embeddedserver.h"
#include "support/rawexchange.h"
#include "support/standaloneserver.h"
#include "vocabulary/channelid.h"
#include "vocabulary/providerlogin.h"
#include "vocabulary/redact.h"
#include "vocabulary/titlecodec.h"
#include "weblists/answerkind.h"
#include "weblists/fetch.h"
#include "weblists/guideend.h"
#include "weblists/listmanager.h"
#include "weblists/redirectrule.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>

#include <sys/stat.h>

using namespace zavrek;
using namespace zavrek::server;

namespace {

const QByteArray kList = "#EXTM3U\n"
                         "#EXTINF:-1 tvg-id=\"Show.tr\" group-title=\"Ulusal\",Show TV\n"
                         "http://127.0.0.1:1/live/ali/s3cret/1.ts\n"
                         "#EXTINF:-1 group-title=\"Ulusal\",Kanal Yedi\n"
                         "http://127.0.0.1:1/live/ali/s3cret/2.ts\n";

const QByteArray kOtherList = "#EXTM3U\n"
                              "#EXTINF:-1 tvg-id=\"Yeni.tr\",Yeni Kanal\n"
                              "http://127.0.0.1:1/live/ali/s3cret/3.ts\n";

// GET on loopback: the body, or empty.
QByteArray get(quint16 port, const QByteArray& target)
{
    QTcpSocket s;
    if (!rawexchange::send(s, port, rawexchange::getRequest(port, target)))
        return {};
    QByteArray all;
    while (s.waitForReadyRead(5000))
        all += s.readAll();
    const auto end = all.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : all.mid(end + 4);
}

// A server of the bundled samples with quick time-outs and small limits.
struct Served
{
    explicit Served(const QList<ListSource>& lists, const QString& cache,
                    bool offerOwnLists = false)
    {
        ServerOptions o = ServerOptions::defaults();
        o.offerOwnLists = offerOwnLists;
        o.lists = lists;
        o.listCache = cache;
        o.listConnectTimeoutMs = 1500;
        o.listReadTimeoutMs = 1000;
        o.listMaxBytes = 512 * 1024;
        o.log = [this](const QString& line) {
            QMutexLocker lock(&mutex);
            lines << line;
        };
        o.listStatus = [this](const ListStatus& status) {
            QMutexLocker lock(&mutex);
            reported << status;
        };
        started = server.start(o, EmbeddedServer::Access::Open);
    }

    ListStatus status(const QString& id) const
    {
        for (const auto& s : server.listStatuses()) {
            if (s.id == id)
                return s;
        }
        return {};
    }
    QString index() const { return QString::fromUtf8(get(server.port(), "/")); }
    QString welcome() const
    {
        return QString::fromUtf8(get(server.port(), "/reklamgoster_orta_v35.asp?a=1"));
    }
    QStringList log()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }
    // Why the last try of list `id` failed, as the menu in `folder`'s language
    // shows it under the list's heading.
    QString menuNote(const QString& id, const char* folder) const
    {
        const QByteArray page = get(server.port(), "/" + QByteArray(folder) + "/menu4.asp");
        const QByteArray start = "id=\"menu-data\">";
        const qsizetype from = page.indexOf(start) + start.size();
        const QJsonArray lists =
            QJsonDocument::fromJson(page.mid(from, page.indexOf("</script>", from) - from))
                .object()
                .value(QLatin1String("lists"))
                .toArray();
        for (const auto& list : lists) {
            if (list.toObject().value(QLatin1String("id")).toString() == id)
                return list.toObject().value(QLatin1String("error")).toString();
        }
        return {};
    }

    EmbeddedServer server;
    bool started = false;
    QMutex mutex;
    QStringList lines;
    QList<ListStatus> reported;
};

// The most memory process `pid` has taken so far, in kilobytes (VmHWM); -1 when
// it cannot be read.
qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

ListSource source(const QString& id, const QString& address, const QString& name = {})
{
    ListSource s;
    s.id = id;
    s.name = name.isEmpty() ? id.toUpper() : name;
    s.playlist = address;
    return s;
}

ListProvider::Answer ok(const QByteArray& body, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    ListProvider::Answer a;
    a.body = body;
    a.headers = std::move(headers);
    return a;
}

ListProvider::Answer status(int code, const QByteArray& body = "nope")
{
    ListProvider::Answer a;
    a.status = code;
    a.body = body;
    return a;
}

ListProvider::Answer redirect(const QByteArray& to)
{
    ListProvider::Answer a;
    a.status = 302;
    a.headers = {{"Location", to}};
    return a;
}

} // namespace

class ServerListsTest : public QObject
{
    Q_OBJECT

private slots:
    void channelIds_data();
    void channelIds();
    void redaction_data();
    void redaction();
    void providerAddresses_data();
    void providerAddresses();
    void answerKinds_data();
    void answerKinds();
    void guideEnds_data();
    void guideEnds();
    void aGuideCutShortKeepsTheCopy();
    void guideNames_data();
    void guideNames();
    void shifts_data();
    void shifts();

    void fetchedLists_data();
    void fetchedLists();
    void failuresKeepTheLastGoodList_data();
    void failuresKeepTheLastGoodList();
    void unchangedListCostsA304();
    void copyServesWhenTheProviderIsGone();
    void localListsAndTheSamples();
    void aFileWrittenWhileItIsRead();
    void welcomeTellsHowToAddAList();
    void notesTellTheMenuOfFailures();
    void theSameAnswerIsNotShownAgain_data();
    void theSameAnswerIsNotShownAgain();
    void webGuideMatchesByIdNameAndShift_data();
    void webGuideMatchesByIdNameAndShift();
    void standaloneServer_data();
    void standaloneServer();
    void aGuideCannotExhaustMemory();
    void redirectRule_data();
    void redirectRule();
    void redirectsStayOnTheWeb_data();
    void redirectsStayOnTheWeb();
    void aTrickleEnds();
};

void ServerListsTest::channelIds_data()
{
    QTest::addColumn<QString>("listId");
    QTest::addColumn<QString>("tvgId");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tvg-id") << "ev"
                            << "ShowTV.tr"
                            << "http://h/1.ts"
                            << "ev.showtv.tr";
    QTest::newRow("turkish tvg-id") << "ev"
                                    << "Şov İz"
                                    << "http://h/1.ts"
                                    << "ev.sov-iz";
    QTest::newRow("category word") << "ev"
                                   << "Radyo TV"
                                   << "http://h/1.ts"
                                   << "ev.radyo-tv";
    QTest::newRow("no tvg-id") << "ev"
                               << ""
                               << "http://h/live/a/b/1.ts"
                               << "";
    QTest::newRow("query in tvg-id") << "ev"
                                     << "x?id=5"
                                     << "http://h/1.ts"
                                     << "ev.x-id-5";
}

void ServerListsTest::channelIds()
{
    QFETCH(QString, listId);
    QFETCH(QString, tvgId);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const QString id = listChannelId(listId, tvgId, address);
    if (!expected.isEmpty())
        QCOMPARE(id, expected);
    // What every id must be, whatever it came from: its list's, the same at the
    // next refresh, and fit for a menu title as it is.
    QVERIFY(id.startsWith(listId + u'.'));
    QCOMPARE(listChannelId(listId, tvgId, address), id);
    QVERIFY(QRegularExpression(QStringLiteral("^[a-z0-9._-]+$")).match(id).hasMatch());
    QVERIFY(!protocol::containsCategoryWord(id));
    QVERIFY(!id.contains(QLatin1String("?id=")));
    // Two addresses without tvg-id are two channels.
    if (tvgId.isEmpty())
        QVERIFY(listChannelId(listId, tvgId, address + u'x') != id);
}

void ServerListsTest::redaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("panel address")
        << "GET http://p.tv:8080/get.php?username=ali&password=Gizli%21&type=m3u_plus"
        << "GET http://p.tv:8080/get.php?username=ali&password=***&type=m3u_plus";
    QTest::newRow("user part") << "list http://ali:Gizli@p.tv/x.m3u failed"
                               << "list http://***@p.tv/x.m3u failed";
    QTest::newRow("stream path") << "\"GET /relay?u=http://p.tv/live/ali/Gizli/12.ts HTTP/1.1\""
                                 << "\"GET /relay?u=http://p.tv/live/***/***/12.ts HTTP/1.1\"";
    QTest::newRow("movie path") << "http://p.tv/movie/ali/Gizli/7.mp4"
                                << "http://p.tv/movie/***/***/7.mp4";
    QTest::newRow("encoded in a query") << "/relay?u=http%3A%2F%2Fp%2Fx%3Fpassword=abc&s=1"
                                        << "/relay?u=http%3A%2F%2Fp%2Fx%3Fpassword=***&s=1";
    QTest::newRow("relay address") << "GET "
                                      "/relay?c=ev.a&u=http%3A%2F%2Fu%3Ap%40p.tv%2Flive%2Fali%"
                                      "2FGizli%2F1.ts%3Fpassword%3Dx%26a%3D1&s=f"
                                   << "GET "
                                      "/relay?c=ev.a&u=http%3A%2F%2F***%40p.tv%2Flive%2F***%2F***%"
                                      "2F1.ts%3Fpassword%3D***%26a%3D1&s=f";
    QTest::newRow("nothing secret") << "playlist /srv/tv.m3u: 12 channels"
                                    << "playlist /srv/tv.m3u: 12 channels";
}

void ServerListsTest::redaction()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(redactSecrets(text), expected);
}

void ServerListsTest::providerAddresses_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("guide");
    QTest::newRow("host and port")
        << "p.tv:8080"
        << "http://p.tv:8080/get.php?username=ali%20k&password=a%26b%3Dc&type=m3u_plus&output=ts"
        << "http://p.tv:8080/xmltv.php?username=ali%20k&password=a%26b%3Dc";
    QTest::newRow("scheme and slash")
        << " https://p.tv/ "
        << "https://p.tv/get.php?username=ali%20k&password=a%26b%3Dc&type=m3u_plus&output=ts"
        << "https://p.tv/xmltv.php?username=ali%20k&password=a%26b%3Dc";
    QTest::newRow("folder and page")
        << "http://p.tv/panel/player_api.php"
        << "http://p.tv/panel/get.php?username=ali%20k&password=a%26b%3Dc&type=m3u_plus&output=ts"
        << "http://p.tv/panel/xmltv.php?username=ali%20k&password=a%26b%3Dc";
    QTest::newRow("not a server") << "ftp://p.tv"
                                  << ""
                                  << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void ServerListsTest::providerAddresses()
{
    QFETCH(QString, server);
    QFETCH(QString, playlist);
    QFETCH(QString, guide);
    const auto a =
        zavrek::providerAddresses(server, QStringLiteral("ali k"), QStringLiteral("a&b=c"));
    QCOMPARE(a.playlist, playlist);
    QCOMPARE(a.guide, guide);
}

void ServerListsTest::answerKinds_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("kind");
    QTest::newRow("list") << QByteArray("\xEF\xBB\xBF  #EXTM3U x-tvg-url=\"a\"\n")
                          << int(AnswerKind::Playlist);
    QTest::newRow("list without header")
        << QByteArray("#extinf:-1,A\nhttp://a/1.ts\n") << int(AnswerKind::Playlist);
    QTest::newRow("bare addresses")
        << QByteArray("http://a/1.ts\nhttp://a/2.ts\n") << int(AnswerKind::Text);
    QTest::newRow("gzip list") << http::gzip("#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n")
                               << int(AnswerKind::Playlist);
    QTest::newRow("guide") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE tv SYSTEM "
                                         "\"xmltv.dtd\">\n<!-- x -->\n<tv generator=\"g\">")
                           << int(AnswerKind::Guide);
    QTest::newRow("gzip guide") << http::gzip("<tv></tv>") << int(AnswerKind::Guide);
    QTest::newRow("login page") << QByteArray("<!DOCTYPE html><html><form>Login</form>")
                                << int(AnswerKind::Html);
    QTest::newRow("bare html") << QByteArray("\n<HTML><body>") << int(AnswerKind::Html);
    QTest::newRow("json error") << QByteArray("{\"user_info\":{\"auth\":0}}")
                                << int(AnswerKind::Json);
    QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><error/>")
                               << int(AnswerKind::Xml);
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                         << int(AnswerKind::Binary);
    QTest::newRow("broken gzip") << QByteArray("\x1f\x8b\x08\0garbage here", 16)
                                 << int(AnswerKind::Binary);
    QTest::newRow("empty") << QByteArray(" \r\n") << int(AnswerKind::Empty);
}

void ServerListsTest::answerKinds()
{
    QFETCH(QByteArray, head);
    QFETCH(int, kind);
    QCOMPARE(int(classifyAnswer(head)), kind);
}

void ServerListsTest::guideEnds_data()
{
    const QByteArray whole = "<?xml version=\"1.0\"?>\n<tv>\n<programme/>\n</tv>\n";
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<qint64>("maxText");
    QTest::addColumn<bool>("complete");
    const qint64 any = Guide::maxTextBytes;
    QTest::newRow("whole") << whole << 1 << any << true;
    QTest::newRow("whole in pieces") << whole << 5 << any << true;
    QTest::newRow("a comment after") << whole + "<!-- made by x -->\n" << 1 << any << true;
    QTest::newRow("cut") << whole.left(whole.size() - 4) << 1 << any << false;
    QTest::newRow("gzip whole") << http::gzip(whole) << 3 << any << true;
    QTest::newRow("gzip byte by byte")
        << http::gzip(whole) << int(http::gzip(whole).size()) << any << true;
    const QByteArray gz = http::gzip(whole + QByteArray(50000, ' ') + "</tv>");
    QTest::newRow("gzip cut") << gz.left(gz.size() - 6) << 2 << any << false;
    QTest::newRow("gzip broken") << QByteArray("\x1f\x8b\x08\0broken stream") << 1 << any << false;
    QTest::newRow("nothing") << QByteArray() << 1 << any << false;
    // Packed blanks stand for far more text than they take: the check stops at
    // the cap instead of inflating them all, and the guide is not whole.
    const QByteArray bomb = http::gzip("<tv>" + QByteArray(8 * 1024 * 1024, ' ') + "</tv>");
    QTest::newRow("gzip over the cap") << bomb << 4 << qint64(1024 * 1024) << false;
    QTest::newRow("gzip under the cap") << bomb << 4 << qint64(9 * 1024 * 1024) << true;
    QTest::newRow("plain over the cap") << whole << 1 << qint64(10) << false;
}

void ServerListsTest::guideEnds()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, pieces);
    QFETCH(qint64, maxText);
    QFETCH(bool, complete);
    GuideEnd end(maxText);
    const qsizetype step = qMax<qsizetype>(1, answer.size() / pieces);
    for (qsizetype at = 0; at < answer.size(); at += step)
        end.add(answer.mid(at, step));
    QCOMPARE(end.complete(), complete);
    QCOMPARE(end.tooLarge(), !complete && maxText < Guide::maxTextBytes);
}

void ServerListsTest::aGuideCutShortKeepsTheCopy()
{
    ListProvider provider;
    QVERIFY(provider.listen());
    const QByteArray guide = "<tv><programme start=\"20261213150000\" stop=\"20261213160000\" "
                             "channel=\"show.tr\"><title>A</title></programme></tv>\n";
    provider.set("/list", ok("#EXTM3U url-tvg=\"" + provider.url("/g.xml").toLatin1() + "\"\n" +
                             kList.mid(8)));
    provider.set("/g.xml", ok(guide));
    QTemporaryDir cache;
    Served s({source(QStringLiteral("ev"), provider.url("/list"))}, cache.path());
    const QString copy = cache.filePath(
        QStringLiteral("guide-%1.xmltv")
            .arg(QString::fromLatin1(QCryptographicHash::hash(provider.url("/g.xml").toUtf8(),
                                                              QCryptographicHash::Sha256)
                                         .toHex()
                                         .left(24))));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), 10000);

    ListProvider::Answer cut = ok(guide.left(guide.size() / 2));
    cut.noLength = true;
    provider.set("/g.xml", cut);
    s.server.refreshList(QStringLiteral("ev"));
    QTRY_COMPARE_WITH_TIMEOUT(provider.seen("/g.xml").size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(s.log().join(u'\n').contains(QLatin1String("cut short")), 10000);
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), guide);
}

void ServerListsTest::guideNames_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("guide");
    QTest::addColumn<bool>("same");
    QTest::newRow("case") << "TRT 1 HD"
                          << "Trt 1 Hd" << true;
    QTest::newRow("dotted capital") << "DİZİ TV"
                                    << "Dizi Tv" << true;
    QTest::newRow("dotless small") << "Kanal D Sinema"
                                   << "KANAL D SİNEMA" << true;
    QTest::newRow("dotless and I") << "ıı"
                                   << "II" << true;
    QTest::newRow("decomposed dot") << QString::fromUtf8("DİZİ") << "dizi" << true;
    QTest::newRow("spacing") << "  Show   TV "
                             << "show tv" << true;
    QTest::newRow("other letters") << "Şov"
                                   << "Sov" << false;
    QTest::newRow("other names") << "TRT 1"
                                 << "TRT 2" << false;
}

void ServerListsTest::guideNames()
{
    QFETCH(QString, list);
    QFETCH(QString, guide);
    QFETCH(bool, same);
    QCOMPARE(Guide::foldName(list) == Guide::foldName(guide), same);
}

void ServerListsTest::shifts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("minutes");
    QTest::newRow("hours") << "2" << 120;
    QTest::newRow("plus") << "+3" << 180;
    QTest::newRow("minus half") << "-1.5" << -90;
    QTest::newRow("comma") << "2,5" << 150;
    QTest::newRow("blank") << " 1 " << 60;
    QTest::newRow("a day off") << "24" << 0;
    QTest::newRow("words") << "two" << 0;
    QTest::newRow("empty") << "" << 0;
}

void ServerListsTest::shifts()
{
    QFETCH(QString, value);
    QFETCH(int, minutes);
    QCOMPARE(Playlist::shiftMinutes(value), minutes);
    // In a list: an entry's own tvg-shift, else the header's.
    const auto result = Playlist::parseText(
        QStringLiteral("#EXTM3U tvg-shift=\"1\"\n#EXTINF:-1 tvg-shift=\"%1\",A\nhttp://a/1.ts\n"
                       "#EXTINF:-1,B\nhttp://a/2.ts\n")
            .arg(value));
    QCOMPARE(result.channels.size(), 2);
    QCOMPARE(result.channels[0].guideShiftMinutes, minutes);
    QCOMPARE(result.channels[1].guideShiftMinutes, 60);
}

void ServerListsTest::fetchedLists_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("plain") << QByteArray("/plain") << "Show TV";
    QTest::newRow("gzip encoded") << QByteArray("/gz") << "Show TV";
    QTest::newRow("gzip file") << QByteArray("/list.m3u.gz") << "Show TV";
    QTest::newRow("five redirects") << QByteArray("/r5") << "Show TV";
    QTest::newRow("windows-1254") << QByteArray("/tr") << QString::fromUtf8("Şov Dİzİ");
}

void ServerListsTest::fetchedLists()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, expectedName);
    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set("/plain", ok(kList));
    ListProvider::Answer gz = ok(kList);
    gz.gzipWhenAsked = true;
    provider.set("/gz", gz);
    provider.set("/list.m3u.gz", ok(http::gzip(kList)));
    for (int i = 1; i <= 5; ++i)
        provider.set("/r" + QByteArray::number(i),
                     redirect(i == 1 ? "/plain" : "/r" + QByteArray::number(i - 1)));
    provider.set("/tr", ok("#EXTM3U\n#EXTINF:-1,\xDE"
                           "ov D\xDDz\xDD\nhttp://a/1.ts\n"));

    QTemporaryDir cache;
    Served s({source(QStringLiteral("ev"), provider.url(path))}, cache.path());
    QVERIFY(s.started);
    QTRY_COMPARE_WITH_TIMEOUT(s.status(QStringLiteral("ev")).channels > 0, true, 10000);
    QVERIFY(s.status(QStringLiteral("ev")).lastError.isEmpty());
    QVERIFY(s.status(QStringLiteral("ev")).updated.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(s.index().contains(expectedName), 5000);
    // The samples made way for the list.
    QVERIFY(!s.index().contains(QLatin1String("Zavrek Canl")));
    if (path == "/gz")
        QVERIFY(provider.seen("/gz").value(0).headers.value("accept-encoding").contains("gzip"));
    QVERIFY(provider.seen(path).value(0).headers.value("user-agent").startsWith("Zavrek/"));
    // The list window heard of the fetch as it began and as it ended.
    QMutexLocker lock(&s.mutex);
    QVERIFY(std::any_of(s.reported.begin(), s.reported.end(),
                        [](const ListStatus& st) { return st.refreshing; }));
    QVERIFY(!s.reported.last().refreshing);
    QCOMPARE(s.reported.last().channels, s.status(QStringLiteral("ev")).channels);
}

void ServerListsTest::failuresKeepTheLastGoodList_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("expectedError");
    QTest::addColumn<QString>("expectedTurkish");

    QTest::newRow("401") << QByteArray("/401") << "user name or password is wrong (HTTP 401)"
                         << "kullanıcı adı veya şifre yanlış (HTTP 401)";
    QTest::newRow("403") << QByteArray("/403") << "user name or password is wrong (HTTP 403)"
                         << "kullanıcı adı veya şifre yanlış (HTTP 403)";
    QTest::newRow("500") << QByteArray("/500") << "the server failed (HTTP 500)"
                         << "sunucu bir hata verdi (HTTP 500)";
    QTest::newRow("login page") << QByteArray("/html") << "perhaps a login page"
                                << "bir giriş sayfası olabilir";
    QTest::newRow("json error") << QByteArray("/json") << "error message (JSON)"
                                << "hata iletisi (JSON)";
    QTest::newRow("binary") << QByteArray("/png") << "not text"
                            << "yanıt metin değil, kanal listesi olamaz";
    QTest::newRow("a guide") << QByteArray("/guide") << "not a channel list"
                             << "yanıt bir kanal listesi değil";
    QTest::newRow("no channel") << QByteArray("/empty-list") << "no channel in the answer"
                                << "yanıtta hiç kanal yok";
    QTest::newRow("six redirects") << QByteArray("/r6") << "more than 5 redirects"
                                   << "5 yönlendirmeden fazlası";
    QTest::newRow("redirect loop") << QByteArray("/loop-a") << "redirects in a circle"
                                   << "yönlendirme döngüsüne girdi";
    QTest::newRow("oversized") << QByteArray("/big") << "more than the 0.5 MB allowed"
                               << "sınır 0.5 MB";
    QTest::newRow("endless") << QByteArray("/endless") << "larger than the 0.5 MB allowed"
                             << "0.5 MB sınırını aşıyor";
    QTest::newRow("no answer") << QByteArray("/silent") << "did not answer within 1.5 seconds"
                               << "1.5 saniyede yanıt vermedi";
    QTest::newRow("stalls") << QByteArray("/stall") << "stopped sending for 1 seconds"
                            << "1 saniye sustu";
    QTest::newRow("gone") << QByteArray("/gone") << "could not reach the server"
                          << "sunucuya ulaşılamadı";
}

void ServerListsTest::failuresKeepTheLastGoodList()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, expectedError);
    QFETCH(QString, expectedTurkish);
    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set(path, ok(kList));

    QTemporaryDir cache;
    QString address = provider.url(path) + QStringLiteral("?username=ali&password=s3cret");
    Served s({source(QStringLiteral("ev"), address)}, cache.path());
    QVERIFY(s.started);
    QTRY_COMPARE_WITH_TIMEOUT(s.status(QStringLiteral("ev")).channels, 2, 10000);
    const QDateTime updated = s.status(QStringLiteral("ev")).updated;

    // The same address now answers badly.
    provider.set("/401", status(401));
    provider.set("/403", status(403));
    provider.set("/500", status(500, "<html>Internal error</html>"));
    provider.set("/html", ok("<!DOCTYPE html>\n<html><body><form action=login>Giriş</form>"));
    provider.set("/json", ok("{\"user_info\":{\"auth\":0,\"message\":\"expired\"}}"));
    provider.set("/png", ok(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    provider.set("/guide", ok("<?xml version=\"1.0\"?><tv></tv>"));
    provider.set("/empty-list", ok("#EXTM3U\n#EXTINF:-1,Nothing after\n"));
    // Six hops: r6, h5 … h1, then the list.
    provider.set("/r6", redirect("/h5"));
    for (int i = 5; i >= 1; --i)
        provider.set("/h" + QByteArray::number(i),
                     redirect(i == 1 ? "/list" : "/h" + QByteArray::number(i - 1)));
    provider.set("/list", ok(kList));
    provider.set("/loop-a", redirect("/loop-b"));
    provider.set("/loop-b", redirect("/loop-a"));
    provider.set("/big", ok(QByteArray("#EXTM3U\n") + QByteArray(600 * 1024, '#')));
    ListProvider::Answer endless = ok(QByteArray("#EXTM3U\n") + QByteArray(16 * 1024, '\n'));
    endless.endless = true;
    provider.set("/endless", endless);
    ListProvider::Answer silent;
    silent.silent = true;
    provider.set("/silent", silent);
    ListProvider::Answer stall = ok(kList);
    stall.stallAfter = 20;
    provider.set("/stall", stall);
    if (path == "/gone")
        provider.close();

    const qsizetype before = provider.seen(path).size();
    s.server.refreshList(QStringLiteral("ev"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.status(QStringLiteral("ev")).lastError.isEmpty(), 10000);
    const ListStatus after = s.status(QStringLiteral("ev"));
    QVERIFY2(after.lastError.english.contains(expectedError), qPrintable(after.lastError.english));
    QVERIFY2(after.lastError.turkish.contains(expectedTurkish),
             qPrintable(after.lastError.turkish));
    // Each menu says why in its own language alone.
    QTRY_VERIFY_WITH_TIMEOUT(
        s.menuNote(QStringLiteral("ev"), "zavrek_eng_v3").contains(expectedError), 5000);
    QVERIFY(!s.menuNote(QStringLiteral("ev"), "zavrek_eng_v3").contains(expectedTurkish));
    QTRY_VERIFY_WITH_TIMEOUT(
        s.menuNote(QStringLiteral("ev"), "zavrek_tr_v3").contains(expectedTurkish), 5000);
    QVERIFY(!s.menuNote(QStringLiteral("ev"), "zavrek_tr_v3").contains(expectedError));
    QVERIFY(!after.refreshing);
    QCOMPARE(after.channels, 2);
    QCOMPARE(after.updated, updated);
    // The refresh did ask (a loop may come back to its first address once).
    if (path != "/gone")
        QVERIFY(provider.seen(path).size() > before);
    // Still served, and the copy on disk is still the good one.
    QVERIFY(s.index().contains(QLatin1String("Show TV")));
    QFile copy(QFileInfo(cache.path() + QStringLiteral("/list-ev.m3u")).filePath());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), kList);
    // The log said what happened, without the password.
    const QString log = s.log().join(u'\n');
    QVERIFY(log.contains(QLatin1String("keeping the last good list")));
    QVERIFY2(!log.contains(QLatin1String("s3cret")), qPrintable(log));
}

void ServerListsTest::unchangedListCostsA304()
{
    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set("/list", ok(kList, {{"ETag", "\"v1\""},
                                     {"Last-Modified", "Sun, 13 Dec 2026 "
                                                       "10:00:00 GMT"}}));
    QTemporaryDir cache;
    Served s({source(QStringLiteral("ev"), provider.url("/list"))}, cache.path());
    QTRY_COMPARE_WITH_TIMEOUT(s.status(QStringLiteral("ev")).channels, 2, 10000);
    QVERIFY(provider.seen("/list").value(0).headers.value("if-none-match").isEmpty());
    const QDateTime first = s.status(QStringLiteral("ev")).updated;

    s.server.refreshList(QString());
    QTRY_COMPARE_WITH_TIMEOUT(provider.seen("/list").size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(s.status(QStringLiteral("ev")).updated > first, 10000);
    const auto second = provider.seen("/list").value(1).headers;
    QCOMPARE(second.value("if-none-match"), QByteArray("\"v1\""));
    QCOMPARE(second.value("if-modified-since"), QByteArray("Sun, 13 Dec 2026 10:00:00 GMT"));
    QCOMPARE(s.status(QStringLiteral("ev")).channels, 2);
    QVERIFY(s.status(QStringLiteral("ev")).lastError.isEmpty());

    // A changed list (new ETag) replaces the old one.
    provider.set("/list", ok(kOtherList, {{"ETag", "\"v2\""}}));
    s.server.refreshList(QStringLiteral("ev"));
    QTRY_COMPARE_WITH_TIMEOUT(s.status(QStringLiteral("ev")).channels, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(s.index().contains(QLatin1String("Yeni Kanal")), 5000);
    QVERIFY(!s.index().contains(QLatin1String("Show TV")));
}

void ServerListsTest::copyServesWhenTheProviderIsGone()
{
    QTemporaryDir cache;
    const QString folder = cache.path() + QStringLiteral("/copies");
    QString address;
    QString firstId;
    {
        ListProvider provider;
        QVERIFY(provider.listen());
        provider.set("/list", ok(kList));
        address = provider.url("/list");
        Served s({source(QStringLiteral("ev"), address)}, folder);
        QTRY_COMPARE_WITH_TIMEOUT(s.status(QStringLiteral("ev")).channels, 2, 10000);
        const QString index = s.index();
        firstId =
            QRegularExpression(QStringLiteral("url=(ev\\.[a-z0-9._-]+)")).match(index).captured(1);
        QVERIFY(!firstId.isEmpty());
    }
    // The copies are the user's alone: the lists hold passwords in their addresses.
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QCOMPARE(::stat(QFile::encodeName(folder + u'/' + name).constData(), &info), 0);
        QVERIFY2((info.st_mode & 0777) == 0600, qPrintable(name));
    }

    // The provider is gone: at start the copy is shown, with the same ids.
    Served s({source(QStringLiteral("ev"), address)}, folder);
    QCOMPARE(s.status(QStringLiteral("ev")).channels, 2);
    QVERIFY(s.index().contains(QStringLiteral("url=") + firstId));
    QTRY_VERIFY_WITH_TIMEOUT(!s.status(QStringLiteral("ev")).lastError.isEmpty(), 10000);
    QVERIFY(s.status(QStringLiteral("ev")).updated.isValid());
    QCOMPARE(s.status(QStringLiteral("ev")).channels, 2);

    // A list whose address changed does not take the old address's copy.
    Served other({source(QStringLiteral("ev"), address + QStringLiteral("?v=2"))}, folder);
    QCOMPARE(other.status(QStringLiteral("ev")).channels, -1);

    // A list removed takes its copies with it.
    s.server.setLists({});
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder + QStringLiteral("/list-ev.m3u")), 5000);
}

void ServerListsTest::localListsAndTheSamples()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ev.m3u"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kList);
    }
    Served s({}, dir.filePath(QStringLiteral("copies")));
    QVERIFY(s.index().contains(QLatin1String("Zavrek Canl")));

    ListSource mine = source(QStringLiteral("ev"), file, QStringLiteral("Evdeki"));
    s.server.setLists({mine});
    QTRY_VERIFY_WITH_TIMEOUT(s.index().contains(QLatin1String("Show TV")), 5000);
    QVERIFY(!s.index().contains(QLatin1String("Zavrek Canl")));
    QCOMPARE(s.status(QStringLiteral("ev")).channels, 2);
    QVERIFY(s.index().contains(QLatin1String("url=ev.show.tr")));

    // The file gone: the list stays as it was and says why.
    QVERIFY(QFile::remove(file));
    s.server.refreshList(QStringLiteral("ev"));
    QTRY_VERIFY_WITH_TIMEOUT(s.status(QStringLiteral("ev"))
                                 .lastError.english.contains(QLatin1String("cannot read the file")),
                             5000);
    QCOMPARE(s.status(QStringLiteral("ev")).channels, 2);
    QVERIFY(s.index().contains(QLatin1String("Show TV")));
    // Written again: noticed without being asked, as the server's own playlist is.
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOtherList);
    }
    QTRY_VERIFY_WITH_TIMEOUT(s.index().contains(QLatin1String("Yeni Kanal")), 10000);
    QVERIFY(s.status(QStringLiteral("ev")).lastError.isEmpty());

    // Off: the samples come back.
    mine.enabled = false;
    s.server.setLists({mine});
    QTRY_VERIFY_WITH_TIMEOUT(s.index().contains(QLatin1String("Zavrek Canl")), 5000);
    QVERIFY(!s.index().contains(QLatin1String("Yeni Kanal")));
}

// A list file written again while it is being read: that read's copy is the file
// as it was when the read began, and its time says so. The program plays a stream
// it has just added to its opened addresses once a copy newer than the writing
// reports; a copy claiming a later time without the stream made the player show
// its error page instead.
void ServerListsTest::aFileWrittenWhileItIsRead()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ev.m3u"));
    const auto write = [&](int channels) {
        QByteArray m3u = "#EXTM3U\n";
        for (int i = 0; i < channels; ++i) {
            const QByteArray n = QByteArray::number(i);
            m3u += "#EXTINF:-1 tvg-id=\"k" + n + "\",Kanal " + n + "\nhttp://s.test/" + n + ".ts\n";
        }
        QSaveFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(m3u) == m3u.size() && f.commit();
    };
    QVERIFY(write(1));
    // The next read of the file stops where it has looked at the file and not
    // yet read it, until the test has changed the file.
    std::atomic<bool> holdNext = false;
    QSemaphore held, resume;
    QMutex mutex;
    QList<ListStatus> reported;
    ListManager::Options o;
    o.cacheDir = dir.filePath(QStringLiteral("copies"));
    o.log = [](const QString&) {};
    o.status = [&](const ListStatus& status) {
        QMutexLocker lock(&mutex);
        reported << status;
    };
    o.beforeRead = [&](const QString&) {
        if (holdNext.exchange(false)) {
            held.release();
            resume.acquire();
        }
    };
    ListManager lists(o);
    lists.setLists({source(QStringLiteral("ev"), file)}, true);
    const auto status = [&] { return lists.statuses().value(0); };
    QCOMPARE(status().channels, 1);

    QVERIFY(write(3));
    {
        QMutexLocker lock(&mutex);
        reported.clear();
    }
    holdNext = true;
    lists.refresh(QStringLiteral("ev"));
    QVERIFY(held.tryAcquire(1, 10000));
    // The read began before now; the change comes a clock tick later, so no copy
    // can claim both.
    const QDateTime readBegun = QDateTime::currentDateTimeUtc();
    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > readBegun);
    const QDateTime writing = QDateTime::currentDateTimeUtc();
    QVERIFY(write(2));
    const QDateTime written = QDateTime::currentDateTimeUtc();
    resume.release();
    // Changed after that read began: read again without being asked, and the
    // copy that holds the change does not claim a time before it.
    QTRY_VERIFY_WITH_TIMEOUT(status().channels == 2 && status().updated >= writing, 30000);
    QMutexLocker lock(&mutex);
    QVERIFY(reported.size() >= 2);
    // The held read's copy claims the time its read began, not a later one.
    const ListStatus first = reported.first();
    QVERIFY2(first.updated < written, qPrintable(first.updated.toString(Qt::ISODateWithMs) + " / " +
                                                 written.toString(Qt::ISODateWithMs)));
}

// The program's own server says on its welcome page how to add a list while only
// the samples show; a list on, or a standalone server's clients, never see it.
void ServerListsTest::welcomeTellsHowToAddAList()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ev.m3u"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kList);
    }
    const QLatin1String hint("Ctrl+L");
    Served standalone({}, dir.filePath(QStringLiteral("a")));
    QVERIFY(standalone.welcome().contains(QLatin1String("<li>")));
    QVERIFY(!standalone.welcome().contains(hint));

    Served own({}, dir.filePath(QStringLiteral("b")), true);
    QVERIFY(own.welcome().contains(hint));
    ListSource mine = source(QStringLiteral("ev"), file);
    own.server.setLists({mine});
    QTRY_VERIFY_WITH_TIMEOUT(own.index().contains(QLatin1String("Show TV")), 5000);
    QVERIFY(!own.welcome().contains(hint));
    mine.enabled = false;
    own.server.setLists({mine});
    QTRY_VERIFY_WITH_TIMEOUT(own.welcome().contains(hint), 5000);
}

void ServerListsTest::notesTellTheMenuOfFailures()
{
    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set("/list", ok(kList));
    QTemporaryDir cache;
    QMutex mutex;
    QList<QList<ListNote>> installed, noted;
    bool miscounted = false;
    ListManager::Options o;
    o.cacheDir = cache.path();
    o.limits.connectTimeoutMs = 1500;
    o.log = [](const QString&) {};
    o.install = [&](ChannelList channels, QList<ListNote> notes) {
        QMutexLocker lock(&mutex);
        // The notes count what is installed with them.
        if (channels.size() != qMax(notes.value(0).channels, 0))
            miscounted = true;
        installed << notes;
    };
    o.notes = [&](QList<ListNote> notes) {
        QMutexLocker lock(&mutex);
        noted << notes;
    };
    ListManager lists(o);
    lists.setLists({source(QStringLiteral("ev"), provider.url("/list"), QStringLiteral("Evim"))});
    const auto lastInstalled = [&] {
        QMutexLocker lock(&mutex);
        return installed.isEmpty() ? QList<ListNote>() : installed.last();
    };
    QTRY_COMPARE_WITH_TIMEOUT(lastInstalled().value(0).channels, 2, 10000);
    const ListNote good = lastInstalled().value(0);
    QCOMPARE(good.listName, QStringLiteral("Evim"));
    QVERIFY(good.updated.isValid());
    QVERIFY(good.lastError.isEmpty());

    // A failed try: the channels stay, the note says why and since when.
    provider.set("/list", status(503));
    lists.refresh(QStringLiteral("ev"));
    const auto lastNoted = [&] {
        QMutexLocker lock(&mutex);
        return noted.isEmpty() ? QList<ListNote>() : noted.last();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!lastNoted().value(0).lastError.isEmpty(), 10000);
    QVERIFY(lastNoted().value(0).lastError.english.contains(QLatin1String("HTTP 503")));
    QVERIFY(lastNoted().value(0).lastError.turkish.contains(QLatin1String("HTTP 503")));
    QCOMPARE(lastNoted().value(0).updated, good.updated);
    QCOMPARE(lastNoted().value(0).channels, 2);
    QVERIFY(lastInstalled().value(0).lastError.isEmpty());
    QMutexLocker lock(&mutex);
    QVERIFY(!miscounted);
}

void ServerListsTest::theSameAnswerIsNotShownAgain_data()
{
    QTest::addColumn<bool>("web");
    // A provider without ETag or Last-Modified sends the whole list every time.
    QTest::newRow("web") << true;
    // A file on this machine is looked at on every refresh.
    QTest::newRow("local file") << false;
}

void ServerListsTest::theSameAnswerIsNotShownAgain()
{
    // The same list again: the menus are not built again for it, yet the note
    // says it was looked at.
    QFETCH(bool, web);
    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set("/list", ok(kList));
    QTemporaryDir cache, files;
    const QString file = files.filePath(QStringLiteral("ev.m3u"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kList);
    }
    QMutex mutex;
    int installs = 0;
    QList<ListNote> last;
    ListManager::Options o;
    o.cacheDir = cache.path();
    o.log = [](const QString&) {};
    o.install = [&](ChannelList, QList<ListNote> notes) {
        QMutexLocker lock(&mutex);
        ++installs;
        last = notes;
    };
    o.notes = [&](QList<ListNote> notes) {
        QMutexLocker lock(&mutex);
        last = notes;
    };
    ListManager lists(o);
    lists.setLists({source(QStringLiteral("ev"), web ? provider.url("/list") : file)});
    const auto note = [&] {
        QMutexLocker lock(&mutex);
        return last.value(0);
    };
    QTRY_COMPARE_WITH_TIMEOUT(note().channels, 2, 10000);
    const QDateTime first = note().updated;
    const int before = installs;

    lists.refresh(QStringLiteral("ev"));
    QTRY_VERIFY_WITH_TIMEOUT(note().updated > first, 10000);
    if (web)
        QCOMPARE(provider.seen("/list").size(), 2);
    QMutexLocker lock(&mutex);
    QCOMPARE(installs, before);
}

void ServerListsTest::webGuideMatchesByIdNameAndShift_data()
{
    QTest::addColumn<int>("offsetMinutes");
    QTest::newRow("guide's own times") << 0;
    // The list's owner says its guide runs 20 minutes behind.
    QTest::newRow("list offset") << 20;
}

void ServerListsTest::webGuideMatchesByIdNameAndShift()
{
    QFETCH(int, offsetMinutes);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto at = [now](int minutes) {
        return QDateTime::fromMSecsSinceEpoch(now + minutes * 60000LL, Qt::UTC)
            .toString(QStringLiteral("yyyyMMddHHmm00 +0000"))
            .toLatin1();
    };
    // Programmes from 30 minutes ago to 30 minutes from now, and the next hour.
    QByteArray guide = "<?xml version=\"1.0\"?>\n<tv>\n"
                       "<channel id=\"show.tr\"><display-name>Show</display-name></channel>\n"
                       "<channel id=\"dizi\"><display-name>Dizi Tv</display-name></channel>\n";
    for (const QByteArray& ch : {QByteArray("show.tr"), QByteArray("dizi")}) {
        guide += "<programme start=\"" + at(-30) + "\" stop=\"" + at(30) + "\" channel=\"" + ch +
                 "\"><title>Şimdi " + ch + "</title></programme>\n";
        guide += "<programme start=\"" + at(30) + "\" stop=\"" + at(90) + "\" channel=\"" + ch +
                 "\"><title>Sonra " + ch + "</title></programme>\n";
    }
    guide += "</tv>\n";

    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set("/guide.xml.gz", ok(http::gzip(guide)));
    const QByteArray list = "#EXTM3U x-tvg-url=\"" + provider.url("/guide.xml.gz").toLatin1() +
                            "\"\n"
                            "#EXTINF:-1 tvg-id=\"Show.tr\",Show TV\nhttp://a/1.ts\n"
                            "#EXTINF:-1,DİZİ TV\nhttp://a/2.ts\n"
                            "#EXTINF:-1 tvg-id=\"show.tr\" tvg-shift=\"+1\",Show Bir Saat\n"
                            "http://a/3.ts\n";
    provider.set("/list", ok(list));

    QTemporaryDir cache;
    ListSource withOffset = source(QStringLiteral("ev"), provider.url("/list"));
    withOffset.offsetMinutes = offsetMinutes;
    Served s({withOffset}, cache.path());
    QTRY_COMPARE_WITH_TIMEOUT(s.status(QStringLiteral("ev")).channels, 3, 10000);
    QJsonObject channels;
    QTRY_VERIFY_WITH_TIMEOUT(
        (channels = QJsonDocument::fromJson(get(s.server.port(), "/guide/now.json"))
                        .object()
                        .value(QLatin1String("channels"))
                        .toObject())
                .size() == 3,
        10000);
    QCOMPARE(provider.seen("/guide.xml.gz").size(), 1);
    const QString show = listChannelId(QStringLiteral("ev"), QStringLiteral("Show.tr"), {});
    const QString dizi =
        listChannelId(QStringLiteral("ev"), QString(), QStringLiteral("http://a/2.ts"));
    const QString shifted =
        listChannelId(QStringLiteral("ev"), QString(), QStringLiteral("http://a/3.ts"));
    const auto first = [&](const QString& id) {
        return channels.value(id).toArray().at(0).toArray();
    };
    QCOMPARE(first(show).at(2).toString(), QStringLiteral("Şimdi show.tr"));
    QCOMPARE(qint64(first(show).at(0).toDouble()),
             Guide::parseTime(QString::fromLatin1(at(-30))) + offsetMinutes * 60000LL);
    QCOMPARE(first(dizi).at(2).toString(), QStringLiteral("Şimdi dizi"));
    // tvg-shift="+1": the same guide an hour later, so its programme now is the
    // one that began half an hour ago, moved on by an hour.
    const QJsonArray moved = first(shifted);
    QCOMPARE(qint64(moved.at(0).toDouble()) - qint64(first(show).at(0).toDouble()), 3600000LL);
}

void ServerListsTest::standaloneServer_data()
{
    QTest::addColumn<bool>("several");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a list from the web and a file")
        << true << QStringList{QStringLiteral("url=l1.show.tr"), QStringLiteral("url=l2.yeni.tr")};
    // One file is served as ever (ids of its own, no section), its web guide fetched.
    QTest::newRow("one file with a web guide")
        << false << QStringList{QStringLiteral("url=yeni.tr")};
}

void ServerListsTest::standaloneServer()
{
    QFETCH(bool, several);
    QFETCH(QStringList, expected);
    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set("/get.php", ok(kList));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto at = [now](int minutes) {
        return QDateTime::fromMSecsSinceEpoch(now + minutes * 60000LL, Qt::UTC)
            .toString(QStringLiteral("yyyyMMddHHmm00 +0000"))
            .toLatin1();
    };
    provider.set("/xmltv.php",
                 ok("<tv><programme start=\"" + at(-10) + "\" stop=\"" + at(50) +
                    "\" channel=\"yeni.tr\"><title>Haberler</title></programme></tv>"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.m3u"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray list = kOtherList;
        list.replace("#EXTM3U",
                     "#EXTM3U x-tvg-url=\"" +
                         provider.url("/xmltv.php?username=ali&password=s3cret").toLatin1() + '"');
        f.write(list);
    }
    QStringList args = {QStringLiteral("--access-log"), QStringLiteral("-")};
    if (several)
        args << QStringLiteral("--playlist")
             << provider.url("/get.php?username=ali&password=s3cret&type=m3u_plus")
             << QStringLiteral("--list-cache") << dir.filePath(QStringLiteral("copies"));
    args << QStringLiteral("--playlist") << file;
    QProcess server;
    const quint16 port = startStandaloneServer(server, QStringLiteral(ZAVREK_SERVER_BIN), args);
    QVERIFY(port);
    QString index;
    QTRY_VERIFY_WITH_TIMEOUT((index = QString::fromUtf8(get(port, "/")),
                              std::all_of(expected.begin(), expected.end(),
                                          [&](const QString& e) { return index.contains(e); })),
                             15000);
    QByteArray guide;
    QTRY_VERIFY_WITH_TIMEOUT((guide = get(port, "/guide/now.json")).contains("Haberler"), 15000);
    // A relay address that holds the password, for the access log.
    get(port, "/relay?u=http%3A%2F%2Fp%2Flive%2Fali%2Fs3cret%2F1.ts&c=x&s=y");
    get(port, "/wmp_player2.asp?url=x&password=s3cret");
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    const QByteArray output = server.readAllStandardError() + server.readAllStandardOutput();
    QVERIFY(output.contains("/relay?u="));
    QVERIFY(output.contains("/wmp_player2.asp?url=x&password=***"));
    QVERIFY2(!output.contains("s3cret"), output.constData());
}

// A provider's guide of one megabyte that inflates to one programme with a title
// of a gigabyte: fetched, kept, and read again at the next start, it costs the
// server no more than a few hundred characters of the title, and it stays up.
void ServerListsTest::aGuideCannotExhaustMemory()
{
    ListProvider provider;
    QVERIFY(provider.listen());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto at = [now](int minutes) {
        return QDateTime::fromMSecsSinceEpoch(now + minutes * 60000LL, Qt::UTC)
            .toString(QStringLiteral("yyyyMMddHHmm00 +0000"))
            .toLatin1();
    };
    // gzip members one after another are one stream: the test never holds the
    // gigabyte either.
    QByteArray guide =
        http::gzip("<?xml version=\"1.0\"?>\n<tv>\n"
                   "<channel id=\"show.tr\"><display-name>Show</display-name>"
                   "</channel>\n<programme start=\"" +
                   at(-10) + "\" stop=\"" + at(50) + "\" channel=\"show.tr\"><title>Uzun ");
    const QByteArray megabyte = http::gzip(QByteArray(1024 * 1024, 'a'));
    for (int i = 0; i < 1024; ++i)
        guide += megabyte;
    guide += http::gzip("</title></programme>\n</tv>\n");
    QVERIFY(guide.size() < 2 * 1024 * 1024);
    provider.set("/guide.xml.gz", ok(guide));
    provider.set("/get.php", ok("#EXTM3U x-tvg-url=\"" + provider.url("/guide.xml.gz").toLatin1() +
                                "\"\n#EXTINF:-1 tvg-id=\"Show.tr\",Show TV\nhttp://a/1.ts\n"));
    QTemporaryDir dir;
    const QStringList args = {QStringLiteral("--playlist"), provider.url("/get.php"),
                              QStringLiteral("--list-cache"),
                              dir.filePath(QStringLiteral("copies"))};
    for (const char* run : {"fetched", "read again at the next start"}) {
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        const quint16 port = startStandaloneServer(server, QStringLiteral(ZAVREK_SERVER_BIN), args);
        QVERIFY2(port, run);
        QJsonArray programmes;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QJsonObject channels = QJsonDocument::fromJson(get(port, "/guide/now.json"))
                                                 .object()
                                                 .value(QLatin1String("channels"))
                                                 .toObject();
                programmes = channels.isEmpty() ? QJsonArray() : channels.begin()->toArray();
                return !programmes.isEmpty() || server.state() != QProcess::Running ||
                       peakMemoryKb(server.processId()) >= 300 * 1024;
            }(),
            120000);
        QVERIFY2(server.state() == QProcess::Running, run);
        const qint64 peak = peakMemoryKb(server.processId());
        qInfo("%s: the server's peak memory: %lld MB", run, peak / 1024);
        QVERIFY(peak > 0);
        QVERIFY2(peak < 300 * 1024, qPrintable(QStringLiteral("%1 MB").arg(peak / 1024)));
        const QString title = programmes.at(0).toArray().at(2).toString();
        QVERIFY2(title.startsWith(QLatin1String("Uzun aaaa")), qPrintable(title.left(50)));
        QVERIFY2(title.size() <= 1000, qPrintable(QString::number(title.size())));
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }
    // The second start read the kept copy: the provider was asked once.
    QCOMPARE(provider.seen("/guide.xml.gz").size(), 1);
}

namespace {

// Names as a test's world resolves them: a few on the web, one in the house.
QList<QHostAddress> testResolve(const QString& host)
{
    static const QHash<QString, QStringList> names = {
        {QStringLiteral("lists.example"), {QStringLiteral("203.0.113.5")}},
        {QStringLiteral("cdn.example"), {QStringLiteral("198.51.100.7")}},
        {QStringLiteral("router.example"), {QStringLiteral("192.168.1.1")}},
        {QStringLiteral("both.example"),
         {QStringLiteral("198.51.100.8"), QStringLiteral("127.0.0.1")}},
    };
    QList<QHostAddress> out;
    for (const QString& a : names.value(host))
        out << QHostAddress(a);
    return out.isEmpty() ? RedirectRule::resolve(host) : out;
}

// One fetch on this thread, to its end.
Fetch::Result fetchNow(const Fetch::Request& request, int waitMs)
{
    QNetworkAccessManager network;
    std::optional<Fetch::Result> result;
    Fetch fetch(&network, request, [&](const Fetch::Result& r) { result = r; });
    fetch.start();
    if (!QTest::qWaitFor([&] { return result.has_value(); }, waitMs)) {
        Fetch::Result none;
        none.error = LocalisedText::same(QStringLiteral("no end within %1 ms").arg(waitMs));
        return none;
    }
    return *result;
}

} // namespace

void ServerListsTest::redirectRule_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("loopback list, other loopback") << "http://127.0.0.1:8000/l"
                                                   << "http://127.0.0.2:9000/x" << true;
    QTest::newRow("home list, home address") << "http://192.168.1.10/l"
                                             << "http://10.0.0.1/x" << true;
    QTest::newRow("web to web") << "http://lists.example/l"
                                << "https://cdn.example/x" << true;
    QTest::newRow("web to its own host") << "http://lists.example/l"
                                         << "http://lists.example/y" << true;
    QTest::newRow("web to loopback") << "http://lists.example/l"
                                     << "http://127.0.0.2/x" << false;
    QTest::newRow("web to private") << "http://lists.example/l"
                                    << "http://10.1.2.3/x" << false;
    QTest::newRow("web to a name at home") << "http://lists.example/l"
                                           << "http://router.example/x" << false;
    QTest::newRow("web to a name with a loopback address") << "http://lists.example/l"
                                                           << "http://both.example/x" << false;
    QTest::newRow("web to IPv6 loopback") << "http://lists.example/l"
                                          << "http://[::1]/x" << false;
    QTest::newRow("web to mapped loopback") << "http://lists.example/l"
                                            << "http://[::ffff:127.0.0.1]/x" << false;
    QTest::newRow("web to link-local") << "http://lists.example/l"
                                       << "http://169.254.169.254/x" << false;
    QTest::newRow("web to a name nobody knows") << "http://lists.example/l"
                                                << "http://nowhere.invalid/x" << false;
}

void ServerListsTest::redirectRule()
{
    QFETCH(QString, origin);
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    QCOMPARE(RedirectRule::allows(QUrl(origin), QUrl(target), &testResolve), allowed);
}

// A provider on 127.0.0.1 redirects to a listener on 127.0.0.2: followed while
// the list is on this machine, refused when the list's host is on the web (the
// test's resolver says 127.0.0.1 is a public address).
void ServerListsTest::redirectsStayOnTheWeb_data()
{
    QTest::addColumn<bool>("listOnTheWeb");
    QTest::newRow("list on loopback") << false;
    QTest::newRow("list on the web") << true;
}

void ServerListsTest::redirectsStayOnTheWeb()
{
    QFETCH(bool, listOnTheWeb);
    ListProvider inside;
    if (!inside.listen(QHostAddress(QStringLiteral("127.0.0.2"))))
        QFAIL("cannot listen on 127.0.0.2");
    inside.set("/admin", ok(kList));
    ListProvider provider;
    QVERIFY(provider.listen());
    provider.set("/list", redirect(inside.url("/admin").toLatin1()));
    Fetch::Request request;
    request.url = QUrl(provider.url("/list"));
    if (listOnTheWeb)
        request.resolve = [](const QString& host) {
            return host == QLatin1String("127.0.0.1")
                       ? QList<QHostAddress>{QHostAddress(QStringLiteral("203.0.113.5"))}
                       : RedirectRule::resolve(host);
        };
    const Fetch::Result r = fetchNow(request, 10000);
    if (listOnTheWeb) {
        QCOMPARE(int(r.outcome), int(Fetch::Outcome::Failed));
        QVERIFY2(
            r.error.english.contains(QLatin1String("redirected to an address on this computer")),
            qPrintable(r.error.english));
        QVERIFY(r.error.turkish.contains(QStringLiteral("yerel ağdaki bir adrese yönlendirdi")));
        QVERIFY(inside.seen("/admin").isEmpty());
    } else {
        QVERIFY2(r.outcome == Fetch::Outcome::Fetched, qPrintable(r.error.english));
        QCOMPARE(r.body, kList);
        QCOMPARE(inside.seen("/admin").size(), 1);
    }
}

// A server that sends a byte now and then is never idle for long: the fetch
// still ends, at its overall deadline, and says why.
void ServerListsTest::aTrickleEnds()
{
    ListProvider provider;
    QVERIFY(provider.listen());
    ListProvider::Answer trickle = ok("#");
    trickle.endless = true;
    trickle.paceMs = 100;
    provider.set("/slow", trickle);
    Fetch::Request request;
    request.url = QUrl(provider.url("/slow"));
    request.limits.readTimeoutMs = 1000;
    request.limits.totalTimeoutMs = 1500;
    QElapsedTimer took;
    took.start();
    const Fetch::Result r = fetchNow(request, 15000);
    QCOMPARE(int(r.outcome), int(Fetch::Outcome::Failed));
    QVERIFY2(r.error.english.contains(QLatin1String("did not finish")),
             qPrintable(r.error.english));
    QVERIFY(r.error.turkish.contains(QStringLiteral("dakikada bitmedi")));
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
}

QTEST_GUILESS_MAIN(ServerListsTest)
#include "tst_server_lists.moc"
