// The reference server through a real HTTP client on loopback: every address of
// the program's map, byte ranges, refused paths and oversized requests.

#include "content/announcements.h"
#include "content/assets.h"
#include "content/escaping.h"
#include "content/playlist.h"
#include "htmltext.h"
#include "http/compression.h"
#include "playback/fullscreencontroller.h"
#include "relay/relay.h"
#include "service/contentserver.h"
#include "service/embeddedserver.h"
#include "tsfixture.h"
#include "vocabulary/titlecodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrlQuery>

#include <zlib.h>

using namespace zavrek;
using namespace zavrek::server;

namespace {

struct Reply
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QString text() const { return QString::fromUtf8(body); }
};

// The bytes a gzip answer holds; empty when it is not gzip.
QByteArray gunzip(const QByteArray& packed)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return {};
    QByteArray out;
    char buffer[65536];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        result = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    return result == Z_STREAM_END ? out : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A 16-byte file as a host that takes byte ranges sends it.
QByteArray fileAnswer(const QByteArray& range)
{
    const QByteArray file = "0123456789abcdef";
    const QRegularExpression re(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto m = re.match(QString::fromLatin1(range));
    if (!m.hasMatch())
        return "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Type: video/mp4\r\n"
               "Content-Length: 16\r\n\r\n" +
               file;
    qint64 first = m.captured(1).isEmpty() ? file.size() - m.captured(2).toLongLong()
                                           : m.captured(1).toLongLong();
    qint64 last = m.captured(1).isEmpty() || m.captured(2).isEmpty() ? file.size() - 1
                                                                     : m.captured(2).toLongLong();
    if (first >= file.size())
        return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */16\r\n"
               "Content-Length: 0\r\n\r\n";
    last = qMin<qint64>(last, file.size() - 1);
    first = qMax<qint64>(first, 0);
    const QByteArray part = file.mid(first, last - first + 1);
    return "HTTP/1.1 206 Partial Content\r\nAccept-Ranges: bytes\r\nContent-Type: video/mp4\r\n"
           "Content-Range: bytes " +
           QByteArray::number(first) + '-' + QByteArray::number(last) +
           "/16\r\nContent-Length: " + QByteArray::number(part.size()) + "\r\n\r\n" + part;
}

// A stream host of the test's own, on its own thread (the test's requests block
// the main thread): an HLS playlist, a segment and a redirect to a private host;
// it keeps the user agent and referrer of every request.
class StreamHost final : public QThread
{
public:
    ~StreamHost() override
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port.load(); }
    QStringList seen() const
    {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }
    // The Range header of every request.
    QStringList ranges() const
    {
        QMutexLocker lock(&m_mutex);
        return m_ranges;
    }
    // The Host header of every request.
    QStringList hosts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_hosts;
    }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QByteArray head;
                while (!head.contains("\r\n\r\n") && s->waitForReadyRead(3000))
                    head += s->readAll();
                const QByteArray path = head.split(' ').value(1);
                QByteArray ua, referer, hostName, range;
                for (const QByteArray& line : head.split('\n')) {
                    if (line.toLower().startsWith("host:"))
                        hostName = line.mid(5).trimmed();
                    if (line.toLower().startsWith("range:"))
                        range = line.mid(6).trimmed();
                    if (line.toLower().startsWith("user-agent:"))
                        ua = line.mid(11).trimmed();
                    if (line.toLower().startsWith("referer:"))
                        referer = line.mid(8).trimmed();
                }
                {
                    QMutexLocker lock(&m_mutex);
                    m_seen << QString::fromUtf8(path + ' ' + ua + ' ' + referer);
                    m_hosts << QString::fromUtf8(hostName);
                    m_ranges << QString::fromUtf8(range);
                }
                QByteArray answer;
                if (path == "/live/index.m3u8") {
                    const QByteArray body =
                        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-KEY:METHOD=AES-128,URI=\"k."
                        "bin\"\n"
                        "#EXTINF:2,\nseg1.ts\n#EXTINF:2,\nhttp://10.1.2.3/seg2.ts\n";
                    answer = "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\n"
                             "Content-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
                } else if (path == "/live/seg1.ts") {
                    answer = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: "
                             "8\r\n\r\nSEGMENT1";
                } else if (path == "/media/file.bin") {
                    answer = fileAnswer(range);
                } else if (path.startsWith("/typed/")) {
                    // Whatever type the path names ("/typed/TYPE/NAME"), with a
                    // script in the body.
                    const QByteArray type =
                        QByteArray::fromPercentEncoding(path.split('/').value(2));
                    const QByteArray body = "<script>document.title='owned'</script>";
                    answer = "HTTP/1.1 200 OK\r\n" +
                             (type.isEmpty() ? QByteArray() : "Content-Type: " + type + "\r\n") +
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                             body;
                } else if (path == "/live/away") {
                    answer = "HTTP/1.1 302 Found\r\nLocation: http://192.168.1.1/x\r\n"
                             "Content-Length: 0\r\n\r\n";
                } else {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                }
                s->write(answer);
                s->waitForBytesWritten(3000);
                s->disconnectFromHost();
                s->deleteLater();
            }
        });
        m_port = server.serverPort();
        exec();
    }

private:
    std::atomic<quint16> m_port{0};
    mutable QMutex m_mutex;
    QStringList m_ranges;
    QStringList m_hosts;
    QStringList m_seen;
};

} // namespace

class TestServerHttp : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_data, m_playlist, m_news, m_secret;
    EmbeddedServer m_server;
    QMutex m_logMutex;
    QStringList m_log;
    QByteArray m_media;

    // One request on its own connection, exactly as given (no normalising of the
    // path, unlike a browser), answer read to the end.
    Reply raw(const QByteArray& request)
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        if (!s.waitForConnected(3000))
            return {};
        s.write(request);
        s.flush();
        QByteArray data;
        // Read until the answer is complete: a server may keep a connection open
        // after refusing a request it could not parse.
        auto complete = [&data] {
            const auto end = data.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const QRegularExpression re(QStringLiteral("\r\ncontent-length: *(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
            const auto m = re.match(QString::fromLatin1(data.left(end)));
            return m.hasMatch() && data.size() - (end + 4) >= m.captured(1).toLongLong();
        };
        while (!complete() && (s.waitForReadyRead(3000) || s.bytesAvailable()))
            data += s.readAll();
        Reply r;
        const auto end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return r;
        const auto lines = data.left(end).split('\n');
        r.status = lines.value(0).split(' ').value(1).toInt();
        for (int i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                 lines[i].mid(colon + 1).trimmed());
        }
        r.body = data.mid(end + 4);
        return r;
    }

    // Puts the playlist back as it was when the returned guard goes.
    auto keepPlaylist()
    {
        QFile f(m_playlist);
        const QByteArray before = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return qScopeGuard([this, before] {
            writeFile(m_playlist, before);
            QTRY_COMPARE(get("/wmp_player2.asp?url=showtv.tr").status, 200);
        });
    }

    // The stream address a player page opens.
    static QString playerStreamAddress(const QString& page)
    {
        static const QRegularExpression urlRe(QStringLiteral("\"url\":\"([^\"]*)\""));
        return urlRe.match(page).captured(1).replace(QLatin1String("\\u0026"), QLatin1String("&"));
    }

    // The Host header a browser sends for the server.
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(m_server.port()); }

    Reply get(const QByteArray& target, const QByteArray& extraHeaders = {})
    {
        return raw("GET " + target + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n" +
                   extraHeaders + "\r\n");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_data = m_tmp.filePath(QStringLiteral("data"));
        m_playlist = m_tmp.filePath(QStringLiteral("channels.m3u"));
        m_news = m_tmp.filePath(QStringLiteral("news.txt"));
        m_secret = m_tmp.filePath(QStringLiteral("secret.txt"));
        writeFile(m_secret, "TOP-SECRET");
        m_media.resize(5000);
        for (int i = 0; i < m_media.size(); ++i)
            m_media[i] = char(i * 7 + 3);
        writeFile(m_data + QStringLiteral("/media/clip.webm"), m_media);
        writeFile(m_data + QStringLiteral("/media/hls/index.m3u8"), "#EXTM3U\n");
        writeFile(m_data + QStringLiteral("/media/live/loop.m3u8"),
                  "#EXTM3U\n#EXTINF:2.0,\nseg0.ts\n#EXTINF:2.0,\nseg1.ts\n#EXT-X-ENDLIST\n");
        // An MP3 of one 64 kbit/s frame header and filler: 8000 bytes a second.
        writeFile(m_data + QStringLiteral("/media/r.mp3"),
                  QByteArray::fromHex("fffb50c4") + QByteArray(20000, '\x55'));
        // A transport stream of 200 packets over two seconds: 18800 bytes a second.
        writeFile(m_data + QStringLiteral("/media/t.ts"),
                  transportStream(201, {0, 50, 100, 150, 200}, 900));
        QVERIFY(QFile::link(m_tmp.path(), m_data + QStringLiteral("/outside")));
        writeFile(
            m_playlist,
            QStringLiteral("#EXTM3U\n"
                           "#EXTINF:-1 tvg-id=\"ShowTV.tr\" group-title=\"Ulusal\",Show TV\n"
                           "media/hls/index.m3u8\n"
                           "junk line without meaning\n"
                           "#EXTINF:-1 group-title=\"Radyo\",Radyo Fenomen\n"
                           "https://radio.example/fenomen.mp3\n"
                           "#EXTINF:-1 tvg-id=\"evil\",<script>alert('x')</script> \"Kral\" Müzik\n"
                           "media/clip.webm\n")
                .toUtf8());
        writeFile(m_news, QStringLiteral("Birinci duyuru\nTom & Jerry <b>yarın</b>\n"
                                         "Yayın url adresi değişti | https://z.example/a\n")
                              .toUtf8());
        ServerOptions o;
        o.dataDir = m_data;
        o.playlistFile = m_playlist;
        o.announcementsFile = m_news;
        o.vendorDir = m_tmp.filePath(QStringLiteral("vendor"));
        o.log = [this](const QString& line) {
            QMutexLocker lock(&m_logMutex);
            m_log << line;
        };
        QVERIFY(m_server.start(o, EmbeddedServer::Access::Open));
        QVERIFY(m_server.port() != 0);
        QVERIFY(m_server.baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
    }

    void everyAddressAnswers_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mustContain");
        QTest::newRow("menu tr") << QByteArray("/zavrek_tr_v3/menu4.asp") << 200 << "Radyo Fenomen";
        QTest::newRow("menu eng") << QByteArray("/zavrek_eng_v3/menu4.asp") << 200 << "channels";
        QTest::newRow("menu after theme")
            << QByteArray("/zavrek_tr_v3/menu4.asp?id=4711") << 200 << "channels";
        QTest::newRow("centre") << QByteArray("/reklamgoster_orta_v35.asp?a=12") << 200
                                << "3 channels";
        QTest::newRow("banner") << QByteArray("/reklamgoster_728_v35.asp?zavrekreklam=1&a=9") << 200
                                << "ZAVREK MEDIA CENTER";
        QTest::newRow("player") << QByteArray("/wmp_player2.asp?url=showtv.tr") << 200
                                << "/data/media/hls/index.m3u8";
        QTest::newRow("player unknown")
            << QByteArray("/wmp_player2.asp?url=nothing") << 404 << "nothing";
        QTest::newRow("full screen") << QByteArray("/video/player_full.asp?video_id=showtv.tr")
                                     << 200 << "class=\"video full\"";
        QTest::newRow("full screen empty id")
            << QByteArray("/video/player_full.asp?video_id=") << 404 << "Channel not found";
        QTest::newRow("ticker") << QByteArray("/zavrek/altyazi_oku.asp?a=77") << 200
                                << "id=\"ticker-config\"";
        QTest::newRow("news tr") << QByteArray("/zavrek_tr_v3/duyuru_oku.asp") << 200
                                 << "<body>Yayın url adresi değişti<BR></body>";
        QTest::newRow("news eng token") << QByteArray("/zavrek_eng_v3/duyuru_oku.asp?x=1234") << 200
                                        << "<body>Yayın url adresi değişti<BR></body>";
        QTest::newRow("colours")
            << QByteArray("/zavrek_tr_v3/renkkodu.asp?acik_renk=C6D3F7&koyu_renk=105DDE") << 200
            << "<title>Zavrek</title>";
        QTest::newRow("about") << QByteArray("/hakkinda.asp") << 200 << "Zavrek Media Center";
        QTest::newRow("recommend")
            << QByteArray("/reklam/tavsiye.asp?from=prg&lng=Turkish&ulke=Turkey"
                          "&ad=a@b.example&email=c@d.example;e@f.example;")
            << 200 << "<title></title>";
        QTest::newRow("error banner") << QByteArray("/hata728x90.asp") << 200 << "class=\"banner\"";
        QTest::newRow("error menu") << QByteArray("/hata_menu.asp") << 200 << "<title>TV</title>";
        QTest::newRow("error player")
            << QByteArray("/hata450x350.asp") << 200 << "player could not be opened";
        QTest::newRow("unknown") << QByteArray("/default.asp") << 404 << "Not found";
    }
    void everyAddressAnswers()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, mustContain);
        const Reply r = get(target);
        QCOMPARE(r.status, status);
        QVERIFY2(r.text().contains(mustContain), qPrintable(r.text().left(400)));
        if (r.status == 200)
            QVERIFY(r.headers.value("content-type").startsWith("text/html"));
    }

    // The welcome pane, and the player with what its conversion says.
    void languageOfPagesWithoutFolder_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("unexpected");
        const struct
        {
            const char* name;
            QByteArray headers;
            bool turkish;
        } cases[] = {
            {"nothing known", QByteArray(), false},
            {"english locale", "Accept-Language: en-US,en;q=0.9\r\n", false},
            {"turkish locale", "Accept-Language: tr-TR,tr;q=0.9\r\n", true},
            {"menu said english", "Accept-Language: tr-TR\r\nCookie: zavrek_dil=en\r\n", false},
            {"menu said turkish", "Accept-Language: en-US\r\nCookie: zavrek_dil=tr\r\n", true},
        };
        const QString welcome[] = {QStringLiteral("Welcome"), QStringLiteral("Hoş geldiniz")};
        const QString converting[] = {QStringLiteral("\"converting\":\"Converting the stream…\""),
                                      QStringLiteral("\"converting\":\"Yayın dönüştürülüyor…\"")};
        for (const auto& c : cases) {
            QTest::addRow("welcome, %s", c.name)
                << c.headers << QByteArray("/reklamgoster_orta_v35.asp?a=1") << welcome[c.turkish]
                << welcome[!c.turkish];
            QTest::addRow("conversion, %s", c.name)
                << c.headers << QByteArray("/wmp_player2.asp?url=showtv.tr")
                << converting[c.turkish] << converting[!c.turkish];
        }
    }
    void languageOfPagesWithoutFolder()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, target);
        QFETCH(QString, expected);
        QFETCH(QString, unexpected);
        const QString page = get(target, headers).text();
        QVERIFY2(page.contains(expected), qPrintable(expected));
        QVERIFY2(!page.contains(unexpected), qPrintable(unexpected));
    }

    void menuRemembersItsLanguage()
    {
        QCOMPARE(get("/zavrek_eng_v3/menu4.asp").headers.value("set-cookie").left(14),
                 QByteArray("zavrek_dil=en;"));
        QCOMPARE(get("/zavrek_tr_v3/menu4.asp").headers.value("set-cookie").left(14),
                 QByteArray("zavrek_dil=tr;"));
    }

    // After a theme change the program reloads the menu from the Turkish folder
    // with "?id=" and a token, whatever its language.
    void menuReloadKeepsLanguageAndSelection_data()
    {
        QTest::addColumn<QByteArray>("cookies");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("english, playing")
            << QByteArray("Cookie: zavrek_dil=en; zavrek_kanal=radyo-fenomen\r\n") << "en"
            << "id=radyo-fenomen*son#baslik=R\u200Dadyo Fenomen";
        QTest::newRow("turkish, playing")
            << QByteArray("Cookie: zavrek_dil=tr; zavrek_kanal=showtv.tr\r\n") << "tr"
            << "id=showtv.tr*son#baslik=Show T\u200DV";
        QTest::newRow("english, nothing played") << QByteArray("Cookie: zavrek_dil=en\r\n") << "en"
                                                 << "TV";
        QTest::newRow("channel gone")
            << QByteArray("Cookie: zavrek_dil=en; zavrek_kanal=gone\r\n") << "en"
            << "TV";
    }
    void menuReloadKeepsLanguageAndSelection()
    {
        QFETCH(QByteArray, cookies);
        QFETCH(QString, language);
        QFETCH(QString, title);
        const Reply r = get("/zavrek_tr_v3/menu4.asp?id=4711", cookies);
        QCOMPARE(r.status, 200);
        QVERIFY2(!r.headers.contains("set-cookie"), r.headers.value("set-cookie").constData());
        QVERIFY(r.text().contains(QStringLiteral("<html lang=\"%1\">").arg(language)));
        const auto from = r.text().indexOf(QLatin1String("<title>")) + 7;
        const QString first =
            htmlUnescape(r.text().mid(from, r.text().indexOf(QLatin1String("</title>")) - from));
        QCOMPARE(first, title);
        // The same title the channel's click sets: the program's selection does not change.
        if (title != QLatin1String("TV"))
            QVERIFY(menuTitles(r.text()).contains(first));
    }

    // Text answers shrink for clients that take gzip, to the same bytes once
    // inflated; media, and clients that refuse gzip, get them as they are.
    void textAnswersAreCompressed_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<bool>("compressed");
        const QByteArray script = assets::address(QStringLiteral("menu.js")).toUtf8();
        QTest::newRow("menu") << QByteArray("/zavrek_tr_v3/menu4.asp") << QByteArray("gzip")
                              << true;
        QTest::newRow("menu, several codings")
            << QByteArray("/zavrek_tr_v3/menu4.asp") << QByteArray("br;q=1.0, gzip;q=0.8") << true;
        QTest::newRow("menu, any coding")
            << QByteArray("/zavrek_tr_v3/menu4.asp") << QByteArray("*") << true;
        QTest::newRow("menu, gzip refused")
            << QByteArray("/zavrek_tr_v3/menu4.asp") << QByteArray("gzip;q=0, deflate") << false;
        QTest::newRow("menu, no gzip asked")
            << QByteArray("/zavrek_tr_v3/menu4.asp") << QByteArray() << false;
        QTest::newRow("script") << script << QByteArray("gzip, deflate") << true;
        QTest::newRow("player page")
            << QByteArray("/wmp_player2.asp?url=showtv.tr") << QByteArray("gzip") << true;
        QTest::newRow("media") << QByteArray("/data/media/clip.webm") << QByteArray("gzip")
                               << false;
    }
    void textAnswersAreCompressed()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, accept);
        QFETCH(bool, compressed);
        const Reply plain = get(target);
        QCOMPARE(plain.status, 200);
        const Reply r =
            get(target, accept.isEmpty() ? QByteArray() : "Accept-Encoding: " + accept + "\r\n");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.headers.value("content-encoding") == "gzip", compressed);
        if (!compressed) {
            QCOMPARE(r.body, plain.body);
            return;
        }
        QVERIFY2(r.body.size() * 2 < plain.body.size(),
                 qPrintable(QStringLiteral("%1 of %2").arg(r.body.size()).arg(plain.body.size())));
        QVERIFY(r.headers.value("vary").contains("Accept-Encoding"));
        QCOMPARE(gunzip(r.body), plain.body);
        // Another coding of the same content: still revalidated by its tag.
        const QByteArray etag = r.headers.value("etag");
        if (!etag.isEmpty()) {
            QCOMPARE(etag, "W/" + plain.headers.value("etag"));
            QCOMPARE(get(target, "Accept-Encoding: gzip\r\nIf-None-Match: " + etag + "\r\n").status,
                     304);
        }
    }

    // A page with a tag is compressed once, however often it is asked for.
    void taggedAnswersAreCompressedOnce()
    {
        http::Compressor compressor;
        http::Request req;
        req.headers = {{"Accept-Encoding", "gzip"}};
        const QByteArray page(50000, 'z');
        auto answer = [&](const QByteArray& body, const QByteArray& tag) {
            http::Response res;
            res.setHeader("ETag", tag);
            res.setContent(body, "text/html; charset=utf-8");
            compressor.apply(req, res);
            return res;
        };
        const auto first = answer(page, "\"a\"");
        QCOMPARE(gunzip(first.body), page);
        QCOMPARE(gunzip(answer(page, "\"a\"").body), page);
        QCOMPARE(compressor.compressions(), 1);
        // Another page, or another tag, is compressed on its own.
        QCOMPARE(gunzip(answer(page + "y", "\"a\"").body), page + "y");
        QCOMPARE(gunzip(answer(page, "\"b\"").body), page);
        QCOMPARE(compressor.compressions(), 3);
    }

    // The menu is kept: a client that has it gets 304; the reload variant has a
    // tag of its own; the policy allows no inline script; the scripts are served.
    void menuIsKeptAndRevalidated()
    {
        const Reply menu = get("/zavrek_eng_v3/menu4.asp");
        QCOMPARE(menu.status, 200);
        const QByteArray etag = menu.headers.value("etag");
        QVERIFY2(etag.startsWith('"') && etag.size() > 10, etag.constData());
        QCOMPARE(menu.headers.value("cache-control"), QByteArray("no-cache"));
        const QByteArray csp = menu.headers.value("content-security-policy");
        QStringList directives;
        for (const auto& d : csp.split(';'))
            directives << QString::fromLatin1(d.trimmed());
        QVERIFY2(directives.contains(QStringLiteral("script-src 'self'")), csp.constData());
        QCOMPARE(get("/zavrek_eng_v3/menu4.asp").headers.value("etag"), etag);
        const Reply again = get("/zavrek_eng_v3/menu4.asp", "If-None-Match: " + etag + "\r\n");
        QCOMPARE(again.status, 304);
        QVERIFY(again.body.isEmpty());
        // The language is part of the page: the Turkish one is another.
        QCOMPARE(get("/zavrek_tr_v3/menu4.asp", "If-None-Match: " + etag + "\r\n").status, 200);
        const Reply reload =
            get("/zavrek_tr_v3/menu4.asp?id=1",
                "Cookie: zavrek_dil=en; zavrek_kanal=showtv.tr\r\nIf-None-Match: " + etag + "\r\n");
        QCOMPARE(reload.status, 200);
        QVERIFY(reload.headers.value("etag") != etag);
        QCOMPARE(get("/zavrek_tr_v3/menu4.asp?id=2",
                     "Cookie: zavrek_dil=en; zavrek_kanal=showtv.tr\r\nIf-None-Match: " +
                         reload.headers.value("etag") + "\r\n")
                     .status,
                 304);

        const QRegularExpression src(QStringLiteral("src=\"(/assets/menu\\.js\\?v=[0-9a-f]+)\""));
        const QString address = src.match(menu.text()).captured(1);
        QVERIFY2(!address.isEmpty(), "no menu script");
        const Reply script = get(address.toUtf8());
        QCOMPARE(script.status, 200);
        QVERIFY(script.headers.value("content-type").startsWith("text/javascript"));
        QVERIFY(script.text().contains(QLatin1String("zavrekFold")));
        QCOMPARE(
            get(address.toUtf8(), "If-None-Match: " + script.headers.value("etag") + "\r\n").status,
            304);
        QCOMPARE(get("/assets/../pages.cpp").status, 404);
        QCOMPARE(get("/assets/nothing.js").status, 404);
    }

    void playerRemembersTheChannelForTheRun()
    {
        const QByteArray cookie = get("/wmp_player2.asp?url=showtv.tr").headers.value("set-cookie");
        QVERIFY2(cookie.startsWith("zavrek_kanal=showtv.tr;"), cookie.constData());
        QVERIFY(!cookie.toLower().contains("max-age") && !cookie.toLower().contains("expires"));
        QVERIFY(!get("/wmp_player2.asp?url=nothing").headers.contains("set-cookie"));
    }

    void menuTitlesFollowTheProtocol()
    {
        const Reply menu = get("/zavrek_tr_v3/menu4.asp");
        QCOMPARE(menu.status, 200);
        const QStringList titles = menuTitles(menu.text());
        QStringList ids;
        for (const QString& t : titles)
            ids << t.mid(3, t.indexOf(QLatin1String("*son#baslik=")) - 3);
        QCOMPARE(titles.size(), 3);
        QCOMPARE(ids, (QStringList{"showtv.tr", "radyo-fenomen", "evil"}));
        const QStringList names = {QStringLiteral("Show TV"), QStringLiteral("Radyo Fenomen"),
                                   QStringLiteral("<script>alert('x')</script> \"Kral\" Müzik")};
        for (int i = 0; i < titles.size(); ++i) {
            const QString& t = titles[i];
            QVERIFY2(!protocol::containsCategoryWord(t), qPrintable(t));
            QVERIFY(t.startsWith(QLatin1String("id=")));
            QVERIFY(t.startsWith(QStringLiteral("id=") + ids[i] + QStringLiteral("*son#baslik=")));
            QVERIFY(!t.contains(QLatin1String("?id")));
            QString caption = t.mid(t.indexOf(QLatin1String("baslik=")) + 7);
            QCOMPARE(caption.remove(QChar(0x200D)), names[i]);
        }
        // A group click folds the group and sets no title.
        QVERIFY(!menu.text().contains(QLatin1String("data-title")));
        // The first title of the page is a category title too.
        QVERIFY(menu.text().contains(QLatin1String("<title>TV</title>")));
        // The hostile name shows as text only.
        QVERIFY(!menu.text().contains(QLatin1String("<script>alert")));
    }

    // A "... TV" channel: the program opens the player with the title from its
    // fourth character (the engine encodes blanks and non-ASCII and keeps the
    // fragment), and the caption after "baslik=" reads "Show TV".
    void tvChannelReachesNowPlaying()
    {
        const Reply menu = get("/zavrek_tr_v3/menu4.asp");
        const QString title = menuTitles(menu.text()).value(0);
        QVERIFY(!protocol::containsCategoryWord(title)); // so it becomes the programme title
        QString address = QStringLiteral("/wmp_player2.asp?url=") + title.mid(3);
        address = address.section(u'#', 0, 0);
        const QByteArray wire = QUrl(address).toEncoded();
        const Reply player = get(wire);
        QCOMPARE(player.status, 200);
        QVERIFY(player.text().contains(QLatin1String("\"/data/media/hls/index.m3u8\"")));
        QVERIFY(player.text().contains(QLatin1String("/vendor/hls.min.js")));
        // mpegts.js is for addresses whose content type is found out on the page.
        QVERIFY(!player.text().contains(QLatin1String("/vendor/mpegts.js")));
        QString caption = title.mid(title.indexOf(QLatin1String("baslik=")) + 7);
        QCOMPARE(caption.remove(QChar(0x200D)), QStringLiteral("Show TV"));
        // Full screen: the program's video id opens the same channel.
        const QString videoId = FullScreenController::videoId(title);
        QCOMPARE(videoId, QStringLiteral("showtv.tr"));
        QCOMPARE(get("/video/player_full.asp?video_id=" + videoId.toUtf8()).status, 200);
    }

    void hostileValuesAreEscaped_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("player name") << QByteArray("/wmp_player2.asp?url=evil");
        QTest::newRow("video id") << QByteArray(
            "/video/player_full.asp?video_id=%3Cscript%3Ealert(1)%3C/script%3E");
        QTest::newRow("colours") << QByteArray(
            "/zavrek_tr_v3/renkkodu.asp?acik_renk=%3Cscript%3Ealert(1)&koyu_renk=1");
        QTest::newRow("banner token")
            << QByteArray("/reklamgoster_728_v35.asp?zavrekreklam=1&a=%3Cscript%3Ealert(1)");
    }
    void hostileValuesAreEscaped()
    {
        QFETCH(QByteArray, target);
        const Reply r = get(target);
        QVERIFY(r.status == 200 || r.status == 404);
        QVERIFY2(!r.text().contains(QLatin1String("<script>alert")), qPrintable(r.text()));
        QVERIFY(!r.headers.contains("set-cookie") ||
                !r.headers.value("set-cookie").contains("script"));
    }

    void liveHlsPlaylistSlides()
    {
        const Reply first = get("/data/media/live/live.m3u8", "Range: bytes=0-\r\n");
        QCOMPARE(first.status, 200);
        QCOMPARE(first.headers.value("content-type"), QByteArray("application/vnd.apple.mpegurl"));
        const QString text = QString::fromUtf8(first.body);
        QVERIFY(!text.contains(QLatin1String("ENDLIST")));
        QVERIFY(text.contains(QLatin1String("\nseg0.ts\n")) &&
                text.contains(QLatin1String("\nseg1.ts\n")));
        const QRegularExpression seq(QStringLiteral("#EXT-X-MEDIA-SEQUENCE:(\\d+)"));
        const qint64 before = seq.match(text).captured(1).toLongLong();
        QTest::qWait(2100); // one segment later
        const qint64 after = seq.match(QString::fromUtf8(get("/data/media/live/live.m3u8").body))
                                 .captured(1)
                                 .toLongLong();
        QVERIFY2(after == before + 1 || after == before + 2,
                 qPrintable(QString::number(after - before)));
        // Only names without a file of their own stand for live forms.
        QCOMPARE(get("/data/media/hls/live.m3u8").status, 404);
        QCOMPARE(get("/data/media/live/loop.m3u8").status, 200);
    }

    // An endless radio, or a raw MPEG-TS channel as IPTV servers send one: a
    // stream without length or ranges, at its bit rate after a start-up burst of
    // three seconds, until the listener leaves; a radio is named in icy-name.
    void endlessStreamIsPaced_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QByteArray>("loopStart");
        QTest::newRow("mp3 radio")
            << QByteArray("/data/media/r.live.mp3") << QByteArray("audio/mpeg") << 8000
            << QByteArray::fromHex("fffb50c4");
        QTest::newRow("raw ts") << QByteArray("/data/media/t.live.ts") << QByteArray("video/mp2t")
                                << 18800 << transportStream(1, {0}, 900).left(4);
    }
    void endlessStreamIsPaced()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        QFETCH(int, rate);
        QFETCH(QByteArray, loopStart);
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        QVERIFY(s.waitForConnected(3000));
        s.write("GET " + path + " HTTP/1.1\r\nHost: " + host() + "\r\nRange: bytes=0-\r\n\r\n");
        QElapsedTimer clock;
        clock.start();
        QByteArray data;
        while (clock.elapsed() < 2000) {
            s.waitForReadyRead(100);
            data += s.readAll();
        }
        const auto end = data.indexOf("\r\n\r\n");
        QVERIFY(end > 0);
        const QByteArray head = data.left(end).toLower();
        QVERIFY2(head.startsWith("http/1.1 200"), head.constData());
        QCOMPARE(head.contains("\r\nicy-name: r\r\n"), type == "audio/mpeg");
        QVERIFY(head.contains("\r\ncontent-type: " + type));
        QVERIFY(!head.contains("content-length") && !head.contains("content-range"));
        // Three seconds at once, then at the bit rate: about five seconds' worth after two.
        const qint64 body = data.size() - end - 4;
        QVERIFY2(body >= rate * 9 / 2 && body <= rate * 6, qPrintable(QString::number(body)));
        // Past the end of the file it starts over at the first frame (searched for
        // past the first, which follows the chunk header of the first write).
        const auto again = data.indexOf(loopStart, end + 20);
        QVERIFY(again > 0);
        // A transport stream's clock goes on by the file's 201 packets at 18800
        // bytes a second: 2.01 s, 180900 ticks.
        if (type == "video/mp2t")
            QCOMPARE(pesPacketStamps(data.mid(again, 188)).first(), qint64(180900));
        s.abort();
    }

    // A channel that needs its own user agent and referrer plays through the
    // relay, which opens only addresses the server handed out.
    void relayFetchesWithTheChannelsHeaders()
    {
        StreamHost host;
        host.start();
        QTRY_VERIFY(host.port() != 0);
        const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(host.port());
        const auto restore = keepPlaylist();
        writeFile(m_playlist, "#EXTM3U\n#EXTINF:-1 tvg-id=\"relayed\",Relayed\n"
                              "#EXTVLCOPT:http-user-agent=ZavrekTest/1.0\n"
                              "#EXTVLCOPT:http-referrer=https://ref.example/\n" +
                                  origin + "/live/index.m3u8\n");
        // The edit is read in the background; requests meanwhile get the old list.
        QTRY_COMPARE(get("/wmp_player2.asp?url=relayed").status, 200);
        const QString address = playerStreamAddress(get("/wmp_player2.asp?url=relayed").text());
        // The channel by its id alone: the page never sees the provider's address.
        QVERIFY2(address.startsWith(QLatin1String("/relay?c=relayed&s=")), qPrintable(address));
        QVERIFY(!get("/wmp_player2.asp?url=relayed").text().contains(QString::fromLatin1(origin)));

        const Reply playlist = get(address.toUtf8());
        QCOMPARE(playlist.status, 200);
        QVERIFY(host.seen().contains("/live/index.m3u8 ZavrekTest/1.0 https://ref.example/"));
        const QStringList lines = QString::fromUtf8(playlist.body).split(u'\n');
        QStringList relayed;
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(QLatin1String("://")), qPrintable(line)); // nothing direct
            if (line.startsWith(QLatin1String("/relay?")))
                relayed << line;
        }
        QCOMPARE(relayed.size(), 2);
        QVERIFY(playlist.text().contains(QLatin1String("URI=\"/relay?c=relayed&h=")));
        // A segment through the relay, with the same headers.
        const Reply segment = get(relayed[0].toUtf8());
        QCOMPARE(segment.status, 200);
        QCOMPARE(segment.headers.value("content-type"), QByteArray("video/mp2t"));
        QVERIFY(segment.body.contains("\r\nSEGMENT1\r\n")); // one chunk
        QVERIFY(host.seen().contains("/live/seg1.ts ZavrekTest/1.0 https://ref.example/"));
        // The playlist names 127.0.0.1 for the channel, not 10.1.2.3: that
        // address is signed but still not opened.
        QCOMPARE(get(relayed[1].toUtf8()).status, 403);
        // Addresses a page makes up, or alters, are refused without a request.
        const int asked = host.seen().size();
        QString forged = relayed[0];
        forged[forged.size() - 1] = forged.endsWith(u'0') ? u'1' : u'0';
        QCOMPARE(get(forged.toUtf8()).status, 403);
        QCOMPARE(
            get("/relay?c=relayed&u=" + QUrl::toPercentEncoding(origin + "/live/seg1.ts") + "&s=00")
                .status,
            403);
        QCOMPARE(host.seen().size(), asked);
    }

    // The player page gets a provider's address only where it holds no secret:
    // a panel's user name and password, a token or a user part make it the
    // relay's address of the channel; a plain radio or stream plays directly
    // (an old SHOUTcast answers "ICY 200", which only the engine reads).
    void playerAddressHoldsNoSecret_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("relayed");
        QTest::newRow("plain") << QByteArray("http://radio.example:8000/stream.mp3") << false;
        QTest::newRow("panel path")
            << QByteArray("http://p.example:8080/live/ali/Gizli99/12.ts") << true;
        QTest::newRow("password in the query")
            << QByteArray("http://p.example/get.php?username=ali&password=Gizli99") << true;
        QTest::newRow("token") << QByteArray("https://cdn.example/a.m3u8?token=Gizli99") << true;
        QTest::newRow("user part") << QByteArray("http://ali:Gizli99@p.example/a.m3u8") << true;
    }
    void playerAddressHoldsNoSecret()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, relayed);
        const auto restore = keepPlaylist();
        writeFile(m_playlist, "#EXTM3U\n#EXTINF:-1 tvg-id=\"secret\",Secret\n" + address + "\n");
        QTRY_COMPARE(get("/wmp_player2.asp?url=secret").status, 200);
        const QString page = get("/wmp_player2.asp?url=secret").text();
        const QString stream = playerStreamAddress(page);
        QCOMPARE(stream.startsWith(QLatin1String("/relay?c=secret&s=")), relayed);
        QCOMPARE(page.contains(QLatin1String("Gizli99")), false);
        if (!relayed)
            QCOMPARE(stream, QString::fromLatin1(address));
    }

    void relayTargets_data()
    {
        QTest::addColumn<QString>("playlistUrl");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("named private host") << "http://192.168.1.5/a.m3u8"
                                            << "http://192.168.1.5/b.ts" << true;
        QTest::newRow("other private host") << "http://192.168.1.5/a.m3u8"
                                            << "http://192.168.1.6/b.ts" << false;
        QTest::newRow("loopback") << "https://tv.example/a.m3u8"
                                  << "http://127.0.0.1:8080/x" << false;
        // Another address of the loopback range stands for another host of this
        // machine, as private as the first.
        QTest::newRow("another loopback address") << "http://127.0.0.1:8080/a.m3u8"
                                                  << "http://127.0.0.2:8080/x" << false;
        QTest::newRow("mapped loopback") << "https://tv.example/a.m3u8"
                                         << "http://[::ffff:127.0.0.1]/x" << false;
        QTest::newRow("link local") << "https://tv.example/a.m3u8"
                                    << "http://169.254.169.254/latest" << false;
        QTest::newRow("ten net") << "https://tv.example/a.m3u8"
                                 << "http://10.0.0.1/x" << false;
        QTest::newRow("ipv6 unique local") << "https://tv.example/a.m3u8"
                                           << "http://[fd00::1]/x" << false;
        QTest::newRow("public") << "https://tv.example/a.m3u8"
                                << "http://93.184.216.34/x" << true;
        QTest::newRow("file scheme") << "https://tv.example/a.m3u8"
                                     << "file:///etc/passwd" << false;
        QTest::newRow("name of a loopback host") << "https://tv.example/a.m3u8"
                                                 << "http://localhost:8080/x" << false;
        QTest::newRow("name that does not resolve") << "https://tv.example/a.m3u8"
                                                    << "http://stream.invalid/x" << false;
    }
    void relayTargets()
    {
        QFETCH(QString, playlistUrl);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        Channel ch;
        ch.url = playlistUrl;
        QCOMPARE(Relay::allowedAddress(ch, QUrl(target)).has_value(), allowed);
    }

    // A media file that needs the relay (here for its user agent) still seeks:
    // one plain byte range is passed on, and the host's partial answer back.
    void relayPassesByteRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QString>("askedUpstream");
        QTest::newRow("whole") << QByteArray() << 200 << QByteArray("0123456789abcdef")
                               << QByteArray() << QString();
        QTest::newRow("middle") << QByteArray("bytes=2-5") << 206 << QByteArray("2345")
                                << QByteArray("bytes 2-5/16") << "bytes=2-5";
        QTest::newRow("open end") << QByteArray("bytes=10-") << 206 << QByteArray("abcdef")
                                  << QByteArray("bytes 10-15/16") << "bytes=10-";
        QTest::newRow("last bytes") << QByteArray("bytes=-3") << 206 << QByteArray("def")
                                    << QByteArray("bytes 13-15/16") << "bytes=-3";
        QTest::newRow("past the end") << QByteArray("bytes=20-") << 416 << QByteArray()
                                      << QByteArray("bytes */16") << "bytes=20-";
        // Forms the relay does not pass on: the whole file instead.
        QTest::newRow("two ranges") << QByteArray("bytes=0-1,4-5") << 200
                                    << QByteArray("0123456789abcdef") << QByteArray() << QString();
        QTest::newRow("other unit") << QByteArray("items=0-1") << 200
                                    << QByteArray("0123456789abcdef") << QByteArray() << QString();
    }
    void relayPassesByteRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentRange);
        QFETCH(QString, askedUpstream);
        StreamHost host;
        host.start();
        QTRY_VERIFY(host.port() != 0);
        const auto restore = keepPlaylist();
        writeFile(m_playlist, "#EXTM3U\n#EXTINF:-1 tvg-id=\"film\",Film\n"
                              "#EXTVLCOPT:http-user-agent=ZavrekTest/1.0\n"
                              "http://127.0.0.1:" +
                                  QByteArray::number(host.port()) + "/media/file.bin\n");
        QTRY_COMPARE(get("/wmp_player2.asp?url=film").status, 200);
        const QString address = playerStreamAddress(get("/wmp_player2.asp?url=film").text());
        QVERIFY2(address.startsWith(QLatin1String("/relay?")), qPrintable(address));

        const Reply reply =
            get(address.toUtf8(), range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n");
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.headers.value("content-range"), contentRange);
        if (status != 416) {
            QCOMPARE(reply.headers.value("accept-ranges"), QByteArray("bytes"));
            QVERIFY2(reply.body.contains("\r\n" + body + "\r\n"), reply.body.constData());
        }
        QCOMPARE(host.ranges().value(0), askedUpstream);
    }

    // The relay connects to the address it checked, not to a second lookup of the
    // name, which could point elsewhere by then; the host still hears its name.
    void relayConnectsToTheAddressItChecked()
    {
        StreamHost host;
        host.start();
        QTRY_VERIFY(host.port() != 0);
        // A ".invalid" name never resolves: only the given address reaches the host.
        const QString authority = QStringLiteral("stream.invalid:%1").arg(host.port());
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(Relay::request(
            QUrl("http://" + authority + "/live/seg1.ts"), QHostAddress(QHostAddress::LocalHost))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("SEGMENT1"));
        QCOMPARE(host.hosts().value(0), authority);

        // Over TLS the host is named too: its certificate is checked against the
        // name, not the address.
        const QTemporaryDir keys;
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout",
                       keys.filePath("key.pem"), "-out", keys.filePath("cert.pem"), "-subj",
                       "/CN=stream.invalid", "-addext", "subjectAltName=DNS:stream.invalid"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        const QSslCertificate certificate =
            QSslCertificate::fromPath(keys.filePath("cert.pem")).value(0);
        QFile keyFile(keys.filePath("key.pem"));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
        serverTls.setLocalCertificate(certificate);
        serverTls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        QSslServer tlsHost;
        tlsHost.setSslConfiguration(serverTls);
        QVERIFY(tlsHost.listen(QHostAddress::LocalHost));
        QByteArray head;
        connect(&tlsHost, &QSslServer::pendingConnectionAvailable, &tlsHost, [&] {
            QTcpSocket* s = tlsHost.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&head, s] {
                head += s->readAll();
                if (head.contains("\r\n\r\n"))
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
            });
        });
        QNetworkRequest tls = Relay::request(
            QUrl(QStringLiteral("https://stream.invalid:%1/x").arg(tlsHost.serverPort())),
            QHostAddress(QHostAddress::LocalHost));
        QSslConfiguration clientTls = QSslConfiguration::defaultConfiguration();
        clientTls.setCaCertificates({certificate});
        tls.setSslConfiguration(clientTls);
        reply.reset(network.get(tls));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("OK"));
        QVERIFY2(head.contains(QStringLiteral("\r\nHost: stream.invalid:%1\r\n")
                                   .arg(tlsHost.serverPort())
                                   .toUtf8()),
                 head.constData());

        // The host the playlist names and a literal address need no lookup: they
        // are opened as they are.
        Channel ch;
        ch.url = QStringLiteral("http://tv.lan/a.m3u8");
        QCOMPARE(Relay::allowedAddress(ch, QUrl("http://tv.lan/b.ts")), QHostAddress());
        QCOMPARE(Relay::allowedAddress(ch, QUrl("http://93.184.216.34/x")), QHostAddress());
        const QNetworkRequest plain = Relay::request(QUrl("http://tv.lan/b.ts"), QHostAddress());
        QCOMPARE(plain.url(), QUrl("http://tv.lan/b.ts"));
        QVERIFY(!plain.hasRawHeader("Host"));
    }

    // Instances behind one front server share a key: an address one of them
    // handed out is honoured by the others, and by nobody without the key; a
    // signature holds for its route and channel alone, a handle for its channel.
    void relayAddressesHoldAcrossInstancesWithOneKey()
    {
        const QByteArray key(40, 'k');
        const Relay first(key), second(key), own;
        const QUrlQuery query(QUrl(first.channelAddress(QStringLiteral("kanal.1"))));
        const QString c = query.queryItemValue("c", QUrl::FullyDecoded);
        const QString sig = query.queryItemValue("s", QUrl::FullyDecoded);
        QCOMPARE(c, QStringLiteral("kanal.1"));
        const QString relay = QStringLiteral("/relay"), convert = QStringLiteral("/convert");
        QVERIFY(second.verify(relay, c, sig));
        QVERIFY(!own.verify(relay, c, sig));
        QVERIFY(!second.verify(relay, QStringLiteral("kanal.2"), sig));
        QVERIFY(!second.verify(convert, c, sig));
        QVERIFY(second.verify(convert, c,
                              QUrlQuery(QUrl(first.channelAddress(c, convert)))
                                  .queryItemValue("s", QUrl::FullyDecoded)));

        const QUrl target(QStringLiteral("https://tv.example/ali/s3cret/a%20b.ts?x=1"));
        const QString address = first.handleAddress(c, target);
        QVERIFY2(!address.contains(QLatin1String("s3cret")) &&
                     !address.contains(QLatin1String("tv.example")),
                 qPrintable(address));
        const QString handle = QUrlQuery(QUrl(address)).queryItemValue("h", QUrl::FullyDecoded);
        QCOMPARE(second.openHandle(c, handle), std::optional<QUrl>(target));
        QCOMPARE(first.handleAddress(c, target), address); // the same at every reload
        QCOMPARE(own.openHandle(c, handle), std::nullopt);
        QCOMPARE(second.openHandle(QStringLiteral("kanal.2"), handle), std::nullopt);
        QString altered = handle;
        altered[5] = altered[5] == u'A' ? u'B' : u'A';
        QCOMPARE(second.openHandle(c, altered), std::nullopt);
        QCOMPARE(second.openHandle(c, QStringLiteral("!!")), std::nullopt);
    }

    // The relay answers media and playlist types only: a provider's page or
    // script reaches the page as bytes, in a sandbox, never as this server's page.
    void relayAnswersMediaTypesOnly_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("answered");
        QTest::newRow("web page") << QByteArray("text/html; charset=utf-8") << "live"
                                  << QByteArray("application/octet-stream");
        QTest::newRow("script") << QByteArray("application/javascript") << "live"
                                << QByteArray("application/octet-stream");
        QTest::newRow("svg picture")
            << QByteArray("image/svg+xml") << "live" << QByteArray("application/octet-stream");
        QTest::newRow("none") << QByteArray() << "live" << QByteArray("application/octet-stream");
        QTest::newRow("transport stream")
            << QByteArray("video/mp2t") << "live" << QByteArray("video/mp2t");
        QTest::newRow("radio") << QByteArray("audio/aacp") << "live" << QByteArray("audio/aacp");
        // A ".ts" stream of a host that does not know its type: the page can no
        // longer read the name from the relay's address.
        QTest::newRow("none, a .ts stream") << QByteArray() << "1.ts" << QByteArray("video/mp2t");
        QTest::newRow("octet-stream, a .ts stream")
            << QByteArray("application/octet-stream") << "1.ts" << QByteArray("video/mp2t");
        QTest::newRow("web page, a .ts stream")
            << QByteArray("text/html") << "1.ts" << QByteArray("application/octet-stream");
    }
    void relayAnswersMediaTypesOnly()
    {
        QFETCH(QByteArray, given);
        QFETCH(QString, name);
        QFETCH(QByteArray, answered);
        StreamHost host;
        host.start();
        QTRY_VERIFY(host.port() != 0);
        const auto restore = keepPlaylist();
        writeFile(m_playlist, "#EXTM3U\n#EXTINF:-1 tvg-id=\"typed\",Typed\n"
                              "#EXTVLCOPT:http-user-agent=ZavrekTest/1.0\n"
                              "http://127.0.0.1:" +
                                  QByteArray::number(host.port()) + "/typed/" +
                                  QUrl::toPercentEncoding(QString::fromLatin1(given)) + "/" +
                                  name.toUtf8() + "\n");
        // The edit is read in the background; requests meanwhile get the old list.
        QTRY_COMPARE(get("/wmp_player2.asp?url=typed").status, 200);
        const QString address = playerStreamAddress(get("/wmp_player2.asp?url=typed").text());
        QVERIFY2(address.startsWith(QLatin1String("/relay?")), qPrintable(address));
        const Reply reply = get(address.toUtf8());
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value("content-type"), answered);
        QCOMPARE(reply.headers.value("content-security-policy"), QByteArray("sandbox"));
        QCOMPARE(reply.headers.value("x-content-type-options"), QByteArray("nosniff"));
    }

    void announcementsFollowTheFile()
    {
        auto items = [this](const QByteArray& target = "/zavrek_tr_v3/duyuru_oku.asp?x=1") {
            const QString html = get(target).text();
            const auto from = html.indexOf(QLatin1String("<body>")) + 6;
            return html.mid(from, html.indexOf(QLatin1String("</body>")) - from)
                .split(QLatin1String("<BR>"));
        };
        // Only the newest (the last line): the program takes every item that is not
        // the one it stored as new, so more than one would pop up at every poll.
        QCOMPARE(items(), (QStringList{"Yayın url adresi değişti", ""}));
        QCOMPARE(items("/zavrek_eng_v3/duyuru_oku.asp?x=2"),
                 (QStringList{"Yayın url adresi değişti", ""}));
        // The operator adds one while the server runs.
        writeFile(m_news, QStringLiteral("Birinci duyuru\nTom & Jerry <b>yarın</b>\n"
                                         "Yayın url adresi değişti | https://z.example/a\n"
                                         "Tom & Jerry \"yarın\"\n")
                              .toUtf8());
        QCOMPARE(items(), (QStringList{"Tom &amp; Jerry \u201Dyarın\u201D", ""}));
        QFile::remove(m_news);
        QCOMPARE(items(), QStringList{""});
        {
            QMutexLocker lock(&m_logMutex);
            QVERIFY(m_log.join('\n').contains(QLatin1String("cannot read")));
        }
        writeFile(m_news, QStringLiteral("Birinci duyuru\nTom & Jerry <b>yarın</b>\n"
                                         "Yayın url adresi değişti | https://z.example/a\n")
                              .toUtf8());
    }

    // Rotation happens only with the operator's period, one item per page, each
    // in turn from the newest back, and stays put within a period.
    void announcementRotation_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<qint64>("secs");
        QTest::addColumn<QString>("shown");
        QTest::newRow("off") << 0 << qint64(999999) << "C";
        QTest::newRow("first period") << 5 << qint64(0) << "C";
        QTest::newRow("within it") << 5 << qint64(299) << "C";
        QTest::newRow("second") << 5 << qint64(300) << "B";
        QTest::newRow("third") << 5 << qint64(600) << "A";
        QTest::newRow("round again") << 5 << qint64(900) << "C";
    }
    void announcementRotation()
    {
        QFETCH(int, minutes);
        QFETCH(qint64, secs);
        QFETCH(QString, shown);
        const QList<Announcements::Item> all = {{"A", {}}, {"B", {}}, {"C", {}}};
        const auto page =
            Announcements::shownItem(all, minutes, QDateTime::fromSecsSinceEpoch(secs, Qt::UTC));
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first().text, shown);
        QVERIFY(Announcements::shownItem({}, minutes, QDateTime::currentDateTimeUtc()).isEmpty());
    }

    void tickerSpeaksStatusAndColour()
    {
        Reply r = get("/zavrek/altyazi_oku.asp?a=1");
        QVERIFY(r.text().contains(
            QLatin1String("<title>color198,211,247</title>"))); // stock light blue
        const QString expected = html::jsString(protocol::tickerStatus(
            QStringLiteral("Yayın url adresi değişti"), QStringLiteral("https://z.example/a")));
        QVERIFY(r.text().contains(expected));
        QVERIFY(r.text().contains(html::jsString(QStringLiteral("msgBirinci duyuruurl"))));

        // The theme colours reach the ticker, banner and menu through the cookie.
        const Reply colours =
            get("/zavrek_tr_v3/renkkodu.asp?acik_renk=FFF395&koyu_renk=FFD000&id=42");
        const QByteArray cookie = colours.headers.value("set-cookie");
        QVERIFY(cookie.startsWith("zavrek_renk=FFF395-FFD000"));
        const QByteArray send = "Cookie: " + cookie.left(cookie.indexOf(';')) + "\r\n";
        QVERIFY(get("/zavrek/altyazi_oku.asp?a=2", send)
                    .text()
                    .contains(QLatin1String("<title>color255,243,149</title>")));
        QVERIFY(get("/zavrek_tr_v3/menu4.asp", send)
                    .text()
                    .contains(QLatin1String("--accent:#FFD000")));
        QVERIFY(get("/reklamgoster_728_v35.asp?zavrekreklam=1&a=3", send)
                    .text()
                    .contains(QLatin1String("--accent-light:#FFF395")));
        // A forged cookie falls back to the stock colours.
        QVERIFY(get("/zavrek_tr_v3/menu4.asp", "Cookie: zavrek_renk=;}</style><script>-1\r\n")
                    .text()
                    .contains(QLatin1String("--accent:#105DDE")));
        // No theme selected: empty colours set nothing.
        QVERIFY(!get("/zavrek_tr_v3/renkkodu.asp?acik_renk=&koyu_renk=")
                     .headers.contains("set-cookie"));
    }

    void recommendationIsRecorded()
    {
        const auto before = m_server.server()->recommendations().size();
        const Reply r = get("/reklam/"
                            "tavsiye.asp?from=prg&lng=English&ulke=Germany&ad=me@x.example&email=a@"
                            "x.example;b@x.example;");
        QCOMPARE(r.status, 200);
        const auto after = m_server.server()->recommendations();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.last().language, QStringLiteral("English"));
        QCOMPARE(after.last().recipientCount, 2);
    }

    void byteRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::newRow("whole") << QByteArray() << 200 << 0 << 5000;
        QTest::newRow("head") << QByteArray("bytes=0-99") << 206 << 0 << 100;
        QTest::newRow("middle") << QByteArray("bytes=1000-1999") << 206 << 1000 << 1000;
        QTest::newRow("open end") << QByteArray("bytes=4900-") << 206 << 4900 << 100;
        QTest::newRow("suffix") << QByteArray("bytes=-10") << 206 << 4990 << 10;
        QTest::newRow("end clipped") << QByteArray("bytes=4990-9999") << 206 << 4990 << 10;
        QTest::newRow("past the end") << QByteArray("bytes=9000-9999") << 416 << 0 << 0;
        QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << 0 << 0;
    }
    void byteRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, from);
        QFETCH(int, length);
        const Reply r = get("/data/media/clip.webm",
                            range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n");
        QCOMPARE(r.status, status);
        if (status == 416)
            return;
        QCOMPARE(r.headers.value("content-type"), QByteArray("video/webm"));
        QCOMPARE(r.body, m_media.mid(from, length));
        if (status == 206)
            QCOMPARE(r.headers.value("content-range"),
                     QStringLiteral("bytes %1-%2/5000").arg(from).arg(from + length - 1).toUtf8());
    }

    void pathsOutsideTheDataFolderAreRefused_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("dotdot") << QByteArray("/data/../secret.txt");
        QTest::newRow("deep dotdot") << QByteArray("/data/media/../../secret.txt");
        QTest::newRow("encoded dots") << QByteArray("/data/%2e%2e/secret.txt");
        QTest::newRow("encoded slash") << QByteArray("/data/media%2f..%2f..%2fsecret.txt");
        QTest::newRow("backslash") << QByteArray("/data/..\\secret.txt");
        QTest::newRow("encoded backslash") << QByteArray("/data/..%5csecret.txt");
        QTest::newRow("symlink out") << QByteArray("/data/outside/secret.txt");
        QTest::newRow("nul") << QByteArray("/data/media/clip.webm%00.txt");
        QTest::newRow("vendor dotdot") << QByteArray("/vendor/../secret.txt");
        QTest::newRow("absolute") << QByteArray("/data//etc/passwd");
        QTest::newRow("folder") << QByteArray("/data/media");
    }
    void pathsOutsideTheDataFolderAreRefused()
    {
        QFETCH(QByteArray, target);
        const Reply r = get(target);
        QVERIFY2(r.status >= 400 && r.status < 500, qPrintable(QString::number(r.status)));
        QVERIFY(!r.body.contains("TOP-SECRET"));
        QVERIFY(!r.body.contains("root:"));
    }

    void oversizedRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        const QByteArray longPath = "/zavrek_tr_v3/duyuru_oku.asp?x=" + QByteArray(10000, '1');
        QTest::newRow("long request line") << QByteArray(
            "GET " + longPath + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
        QByteArray many =
            "GET /hakkinda.asp HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n";
        for (int i = 0; i < 200; ++i)
            many += "X-Filler-" + QByteArray::number(i) + ": x\r\n";
        QTest::newRow("many headers") << QByteArray(many + "\r\n");
        QTest::newRow("long header")
            << QByteArray("GET /hakkinda.asp HTTP/1.1\r\nHost: " + host() +
                          "\r\nX-Big: " + QByteArray(20000, 'a') + "\r\nConnection: close\r\n\r\n");
        QByteArray big =
            "GET /hakkinda.asp HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n";
        for (int i = 0; i < 10; ++i)
            big += "X-Part-" + QByteArray::number(i) + ": " + QByteArray(4000, 'b') + "\r\n";
        QTest::newRow("large header block") << QByteArray(big + "\r\n");
        // Each query field takes room in the connection's memory before any route
        // sees the request: a few hundred empty ones left a request unanswered for
        // seconds. More fields than any route reads are refused, named or empty.
        QTest::newRow("many empty query fields")
            << QByteArray("GET /data/a.txt?" + QByteArray(600, '&') +
                          " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
        QTest::newRow("many query fields")
            << QByteArray("GET /hakkinda.asp?" + QByteArray("a=1&").repeated(300) +
                          " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
    }
    void oversizedRequestsAreRefused()
    {
        QFETCH(QByteArray, request);
        const Reply r = raw(request);
        QVERIFY2(r.status >= 400 && r.status < 500, qPrintable(QString::number(r.status)));
        // The server goes on answering.
        QCOMPARE(get("/hakkinda.asp").status, 200);
    }

    void playlistProblemsAreLoggedAndEditsPickedUp()
    {
        {
            QMutexLocker lock(&m_logMutex);
            QVERIFY(m_log.join('\n').contains(QLatin1String("line 4")));
        }
        auto keptLines = [this] {
            QMutexLocker lock(&m_logMutex);
            return m_log.filter(QStringLiteral("keeping the last good list")).size();
        };
        // A broken, an oversized and a vanished file each keep the last good list
        // and say why; a changed file is read again (the size differs, whatever
        // the clock).
        const QByteArray etagBefore = get("/zavrek_eng_v3/menu4.asp").headers.value("etag");
        // Each edit is read in the background: the requests that notice it and
        // those after get the old list until the new one is ready.
        writeFile(m_playlist, "not a playlist at all\n\x01\x02\xff\n");
        QVERIFY(get("/zavrek_eng_v3/menu4.asp").text().contains(QLatin1String("Radyo Fenomen")));
        QTRY_COMPARE(keptLines(), 1);
        writeFile(m_playlist, "#EXTM3U\n" + QByteArray(Playlist::maxBytes, '#'));
        QVERIFY(get("/zavrek_eng_v3/menu4.asp").text().contains(QLatin1String("Radyo Fenomen")));
        QTRY_COMPARE(keptLines(), 2);
        QFile::remove(m_playlist);
        QCOMPARE(get("/wmp_player2.asp?url=showtv.tr").status, 200);
        QTRY_COMPARE(keptLines(), 3);
        QCOMPARE(get("/wmp_player2.asp?url=showtv.tr").status, 200);
        {
            QMutexLocker lock(&m_logMutex);
            QVERIFY(m_log.join('\n').contains(QLatin1String("larger than")));
        }
        // A good list replaces it.
        writeFile(m_playlist, "#EXTM3U\n#EXTINF:-1,Yeni Kanal\nhttp://x.example/y.m3u8\n");
        QTRY_VERIFY(get("/zavrek_eng_v3/menu4.asp").text().contains(QLatin1String("Yeni Kanal")));
        const Reply menu = get("/zavrek_eng_v3/menu4.asp");
        QVERIFY(menu.text().contains(QLatin1String("Yeni Kanal")));
        QVERIFY(!menu.text().contains(QLatin1String("Radyo Fenomen")));
        QCOMPARE(get("/wmp_player2.asp?url=showtv.tr").status, 404);
        // The page kept for the old list is not answered for the new one.
        QVERIFY(menu.headers.value("etag") != etagBefore);
        QCOMPARE(get("/zavrek_eng_v3/menu4.asp", "If-None-Match: " + etagBefore + "\r\n").status,
                 200);
    }

    void stopsAndFreesThePort()
    {
        EmbeddedServer second;
        ServerOptions o;
        QVERIFY(second.start(o, EmbeddedServer::Access::Open));
        const quint16 port = second.port();
        QVERIFY(port != m_server.port());
        second.stop();
        QVERIFY(!second.isRunning());
        QVERIFY(second.baseUrl().isEmpty());
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(!s.waitForConnected(1000));
    }
};

QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_server_http.moc"
