// The standalone server's answers to a fixed set of requests, byte for byte against
// the answers kept in tests/server/data/recorded/ (pages, menu, player, guide,
// files with byte ranges, conditional and compressed answers, errors). A change to
// the transport, the routes or the pages that alters anything on the wire shows
// here.
//
// Run it:   cd build && ctest -R '^tst_server_recorded$' --output-on-failure
// A difference names the case and its first differing line; the whole answer is
// left in <build>/tests/recorded-actual/<case>.http, to diff with the kept one.
// Record again only when an answer is meant to change (say so in the commit):
//   ZAVREK_RECORD_TO=<source>/tests/server/data/recorded build/tests/tst_server_recorded
// ZAVREK_RECORD_SERVER=<path of a zavrek-server> records or checks another build.
//
// What legitimately differs between two runs is left out of each answer: the Date
// header, the port (the server's own address in its answers), the guide's
// per-minute ETag, the length and body of the live playlist, whose window follows
// the clock, and when a list with a note was last read well (and so the tag of the
// menu that shows it).
//
// The "notes-" cases hold a list's note in the menu: the wording of list notes is
// the one thing on the wire that may change (each note in the page's language);
// record those cases again when it does, and check that nothing but the note moved.
// Large binary bodies are kept as their length and SHA-256.

#include "support/standaloneserver.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

const QString recordedDir = QStringLiteral(ZAVREK_SOURCE_DIR "/tests/server/data/recorded");
const QString siteDir = QStringLiteral(ZAVREK_SOURCE_DIR "/tests/server/data/recorded-site");

// How much of an answer is kept.
enum class Body
{
    Whole,
    Varies, // the head only
    Start,  // the first bytes of an endless stream
};

constexpr qsizetype streamStartBytes = 4096;
constexpr qsizetype largestKeptBinary = 2048;

bool copyTree(const QString& from, const QString& to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Media made here rather than kept: the same bytes at every run, none in the
// repository. A 100,000-byte "video" (ranges are cut from it), an MP3 of silent
// 128 kbit/s frames (the endless radio is made from it) and a few "segments".
bool makeMedia(const QString& media)
{
    QByteArray clip(100000, '\0');
    for (qsizetype i = 0; i < clip.size(); ++i)
        clip[i] = char((i * 7 + i / 251) % 256);
    QByteArray mp3;
    for (int frame = 0; frame < 200; ++frame) {
        QByteArray f(417, '\0'); // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
        f[0] = char(0xFF);
        f[1] = char(0xFB);
        f[2] = char(0x90);
        f[3] = char(0x64);
        f[4] = char(frame);
        mp3 += f;
    }
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    png += QByteArray(48, 'p');
    bool ok = writeFile(media + QStringLiteral("/klip.mp4"), clip) &&
              writeFile(media + QStringLiteral("/ritim.mp3"), mp3) &&
              writeFile(media + QStringLiteral("/logo.png"), png);
    for (const char* folder : {"hls", "canli"}) {
        for (int i = 0; i < 3; ++i) {
            ok = ok && writeFile(media + QStringLiteral("/%1/seg%2.ts")
                                             .arg(QLatin1String(folder))
                                             .arg(i, 3, 10, QLatin1Char('0')),
                                 QByteArray(188 * 4, char(0x47 + i)));
        }
    }
    return ok;
}

bool textual(const QByteArray& head)
{
    static const QRegularExpression type(
        QStringLiteral("(?im)^content-type: *(text/|application/(json|javascript|"
                       "vnd\\.apple\\.mpegurl|xml))"));
    static const QRegularExpression encoded(QStringLiteral("(?im)^content-encoding:"));
    const QString text = QString::fromLatin1(head);
    return type.match(text).hasMatch() && !encoded.match(text).hasMatch();
}

// An answer as it is kept: the head without what varies, then the body or its digest.
QByteArray keptForm(QByteArray answer, quint16 port, Body body, const QByteArrayList& masked)
{
    const QByteArray own = "127.0.0.1:" + QByteArray::number(port);
    answer.replace(own, "127.0.0.1:PORT");
    // When a list whose note the menu shows was last read well.
    static const QRegularExpression updated(QStringLiteral("\"updated\":[0-9]+"));
    answer =
        QString::fromLatin1(answer).replace(updated, QStringLiteral("\"updated\":0")).toLatin1();
    const auto end = answer.indexOf("\r\n\r\n");
    if (end < 0)
        return "(no complete head)\n" + answer;
    QByteArray head;
    for (const QByteArray& line : answer.left(end + 2).split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArray name = line.left(line.indexOf(':'));
        if (name.compare("date", Qt::CaseInsensitive) == 0)
            continue;
        head += masked.contains(name.toLower()) ? name + ": (varies)\r\n" : line + '\n';
    }
    QByteArray content = answer.mid(end + 4);
    switch (body) {
    case Body::Varies:
        content = content.isEmpty() ? QByteArray() : QByteArray("(body varies)\n");
        break;
    case Body::Start:
        content = content.left(streamStartBytes);
        break;
    case Body::Whole:
        if (content.size() > largestKeptBinary && !textual(head)) {
            content = "(" + QByteArray::number(content.size()) + " bytes, SHA-256 " +
                      QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + ")\n";
        }
        break;
    }
    return head + "\r\n" + content;
}

// Sends `request` as it is and reads until the server closes (every request asks it
// to), or until `limit` bytes of an endless answer are in.
QByteArray exchange(quint16 port, const QByteArray& request, qsizetype limit = -1)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return "(no connection)";
    socket.write(request);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (limit >= 0) {
            const auto headEnd = answer.indexOf("\r\n\r\n");
            if (headEnd >= 0 && answer.size() - headEnd - 4 >= limit)
                break;
        }
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(200);
        answer += socket.readAll();
    }
    return answer;
}

// Where the recording of a case is kept, and the form of its request.
QString caseFile(const QString& name)
{
    return recordedDir + u'/' + name + QStringLiteral(".http");
}

QByteArray firstDifference(const QByteArray& expected, const QByteArray& actual)
{
    const QByteArrayList a = expected.split('\n');
    const QByteArrayList b = actual.split('\n');
    const auto shown = [](const QByteArray& line) {
        return line.endsWith('\r') ? line.chopped(1) : line;
    };
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = shown(a.value(i)), y = shown(b.value(i));
        if (x != y) {
            qsizetype at = 0;
            while (at < x.size() && at < y.size() && x[at] == y[at])
                ++at;
            const qsizetype from = std::max<qsizetype>(0, at - 60);
            return "line " + QByteArray::number(i + 1) + ", column " + QByteArray::number(at + 1) +
                   "\n  kept: " + x.mid(from, 160) + "\n  now:  " + y.mid(from, 160);
        }
    }
    return {};
}

} // namespace

class TestServerRecorded : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();

private:
    bool startServer(const QString& profile, const QStringList& args);

    QString m_program;
    QString m_recordTo;
    QTemporaryDir m_site;
    std::map<QString, std::unique_ptr<QProcess>> m_servers;
    std::map<QString, quint16> m_ports;
};

bool TestServerRecorded::startServer(const QString& profile, const QStringList& args)
{
    auto server = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Times in pages are shown in the local zone; texts are the server's own.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    server->setProcessEnvironment(env);
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const quint16 port = startStandaloneServer(*server, m_program, args);
    if (port == 0)
        return false;
    // The list and the guide are read in the background: the recording starts once
    // the guide's now/next names the list's channels.
    const QByteArray probe =
        "GET /guide/now.json HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
        "\r\nConnection: close\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const QByteArray answer = exchange(port, probe);
        if (answer.contains("zavrek.klip") && !answer.contains("pending"))
            break;
        if (clock.elapsed() > 30000) {
            qWarning("the %s server's guide was not read in time", qPrintable(profile));
            return false;
        }
        QTest::qWait(100);
    }
    m_ports[profile] = port;
    m_servers[profile] = std::move(server);
    return true;
}

void TestServerRecorded::initTestCase()
{
    m_program = qEnvironmentVariable("ZAVREK_RECORD_SERVER", QStringLiteral(ZAVREK_SERVER_BIN));
    m_recordTo = qEnvironmentVariable("ZAVREK_RECORD_TO");
    QVERIFY(m_site.isValid());
    const QString site = m_site.path();
    QVERIFY(copyTree(siteDir, site));
    // Stand-ins for the player page's npm pieces, made here so that no file of the
    // tree looks like a copy of them.
    QVERIFY(QDir().mkpath(site + QStringLiteral("/vendor")));
    QVERIFY(writeFile(
        site + QStringLiteral("/vendor/hls.min.js"),
        QByteArrayLiteral("/* a stand-in for hls.js: served as a file of the vendor folder */\n"
                          "window.Hls = function () {};\n")));
    QVERIFY(writeFile(site + QStringLiteral("/vendor/mpegts.js"),
                      QByteArrayLiteral("/* a stand-in for mpegts.js */\nwindow.mpegts = {};\n")));
    QVERIFY(makeMedia(site + QStringLiteral("/data/media")));
    QVERIFY(QFile::setPermissions(site + QStringLiteral("/relay.key"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QStringList common = {
        QStringLiteral("--data"),
        site + QStringLiteral("/data"),
        QStringLiteral("--vendor"),
        site + QStringLiteral("/vendor"),
        QStringLiteral("--announcements"),
        site + QStringLiteral("/data/announcements.txt"),
        QStringLiteral("--relay-key"),
        site + QStringLiteral("/relay.key"),
        QStringLiteral("--guide"),
        site + QStringLiteral("/guide.xml"),
        QStringLiteral("--max-conversions"),
        QStringLiteral("1"),
    };
    QVERIFY(startServer(QStringLiteral("site"),
                        common + QStringList{QStringLiteral("--playlist"),
                                             site + QStringLiteral("/data/channels.m3u")}));
    // Two lists: each is a section of the menu, its channels' ids carry the list's.
    QVERIFY(startServer(QStringLiteral("lists"),
                        common + QStringList{QStringLiteral("--playlist"),
                                             site + QStringLiteral("/data/channels.m3u"),
                                             QStringLiteral("--playlist"),
                                             site + QStringLiteral("/diger.m3u")}));
    // A list whose file lost its channels after a good read: the menu keeps them and
    // notes the failure under the list's heading.
    const QString failing = site + QStringLiteral("/notes/diger.m3u");
    QVERIFY(QDir().mkpath(site + QStringLiteral("/notes")));
    QVERIFY(QFile::copy(site + QStringLiteral("/diger.m3u"), failing));
    QVERIFY(startServer(QStringLiteral("notes"),
                        common + QStringList{QStringLiteral("--playlist"),
                                             site + QStringLiteral("/data/channels.m3u"),
                                             QStringLiteral("--playlist"), failing}));
    QVERIFY(writeFile(failing, "#EXTM3U\n"));
    const QByteArray menu = "GET /zavrek_tr_v3/menu4.asp HTTP/1.1\r\nHost: 127.0.0.1:" +
                            QByteArray::number(m_ports.at(QStringLiteral("notes"))) +
                            "\r\nConnection: close\r\n\r\n";
    QVERIFY(waitFor(
        [&] { return exchange(m_ports.at(QStringLiteral("notes")), menu).contains("\"error\":"); },
        30000));
    if (!m_recordTo.isEmpty())
        QVERIFY(QDir().mkpath(m_recordTo));
}

void TestServerRecorded::cleanupTestCase()
{
    for (auto& [profile, server] : m_servers) {
        server->terminate();
        if (!server->waitForFinished(10000))
            server->kill();
    }
}

void TestServerRecorded::answers_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("body");
    QTest::addColumn<QByteArrayList>("masked");

    // "{host}" stands for the server's address; every request but the stream's asks
    // for the connection to be closed after its answer.
    const auto get = [](const char* name, const QByteArray& target, const QByteArray& extra = {},
                        const QByteArray& method = "GET") {
        QTest::newRow(name) << QStringLiteral("site")
                            << QByteArray(method + ' ' + target + " HTTP/1.1\r\nHost: {host}\r\n" +
                                          extra + "Connection: close\r\n\r\n")
                            << int(Body::Whole) << QByteArrayList{};
    };
    const auto lists = [](const char* name, const QByteArray& target,
                          const QByteArray& extra = {}) {
        QTest::newRow(name) << QStringLiteral("lists")
                            << QByteArray("GET " + target + " HTTP/1.1\r\nHost: {host}\r\n" +
                                          extra + "Connection: close\r\n\r\n")
                            << int(Body::Whole) << QByteArrayList{};
    };
    const auto notes = [](const char* name, const QByteArray& target,
                          const QByteArray& extra = {}) {
        QTest::newRow(name) << QStringLiteral("notes")
                            << QByteArray("GET " + target + " HTTP/1.1\r\nHost: {host}\r\n" +
                                          extra + "Connection: close\r\n\r\n")
                            << int(Body::Whole) << QByteArrayList{"etag"};
    };
    const auto raw = [](const char* name, const QByteArray& request, Body body = Body::Whole,
                        const QByteArrayList& masked = {}) {
        QTest::newRow(name) << QStringLiteral("site") << request << int(body) << masked;
    };
    const QByteArray tr = "Cookie: zavrek_dil=tr\r\n";
    const QByteArray en = "Cookie: zavrek_dil=en\r\n";
    const QByteArray themed = "Cookie: zavrek_dil=tr; zavrek_renk=12AB34-FEDCBA\r\n";

    // Pages.
    get("index", "/");
    get("menu-tr", "/zavrek_tr_v3/menu4.asp");
    get("menu-en", "/zavrek_eng_v3/menu4.asp");
    get("menu-reload-themed", "/zavrek_tr_v3/menu4.asp?id=1&t=x",
        "Cookie: zavrek_dil=en; zavrek_renk=12AB34-FEDCBA; zavrek_kanal=zavrek.uzak\r\n");
    get("menu-gzip", "/zavrek_tr_v3/menu4.asp", "Accept-Encoding: gzip, deflate\r\n");
    get("menu-head", "/zavrek_tr_v3/menu4.asp", {}, "HEAD");
    get("player-file-tr", "/wmp_player2.asp?url=zavrek.klip*son", tr);
    get("player-file-en", "/wmp_player2.asp?url=zavrek.klip", en);
    get("player-radio", "/wmp_player2.asp?url=zavrek.ritim", tr);
    get("player-hls", "/wmp_player2.asp?url=zavrek.acik", en);
    get("player-remote", "/wmp_player2.asp?url=zavrek.uzak", tr);
    get("player-live", "/wmp_player2.asp?url=zavrek.canli", themed);
    get("player-unknown", "/wmp_player2.asp?url=yok.boyle", tr);
    get("player-no-channel", "/wmp_player2.asp", en);
    get("player-gzip", "/wmp_player2.asp?url=zavrek.uzak", tr + "Accept-Encoding: gzip\r\n");
    get("fullscreen", "/video/player_full.asp?video_id=zavrek.klip", tr);
    get("fullscreen-remote", "/video/player_full.asp?video_id=zavrek.uzak", en);
    get("centre", "/reklamgoster_orta_v35.asp", themed);
    get("banner-tr", "/reklamgoster_728_v35.asp?a=2", tr);
    get("banner-en", "/reklamgoster_728_v35.asp", en);
    get("ticker-tr", "/zavrek/altyazi_oku.asp", themed);
    get("ticker-en", "/zavrek/altyazi_oku.asp", en);
    get("announcement", "/zavrek_tr_v3/duyuru_oku.asp");
    get("colour-saved", "/zavrek_tr_v3/renkkodu.asp?acik_renk=aabbcc&koyu_renk=112233");
    get("colour-bad", "/zavrek_eng_v3/renkkodu.asp?acik_renk=red&koyu_renk=1");
    get("about-tr", "/hakkinda.asp", tr);
    get("about-en-capitals", "/HAKKINDA.ASP", "Accept-Language: en-GB,en\r\n");
    get("recommendation", "/reklam/tavsiye.asp?from=x&lng=tr&ulke=TR&ad=Ay%C5%9Fe&email=a@b;c@d");
    get("error-banner", "/hata728x90.asp", tr);
    get("error-menu", "/hata_menu.asp", en);
    get("error-player", "/hata450x350.asp", tr);
    // Several lists.
    lists("lists-index", "/");
    lists("lists-menu-tr", "/zavrek_tr_v3/menu4.asp");
    lists("lists-menu-en", "/zavrek_eng_v3/menu4.asp");
    lists("lists-player-first", "/wmp_player2.asp?url=l1.zavrek.klip", tr);
    lists("lists-player-second", "/wmp_player2.asp?url=l2.diger.iki", en);
    lists("lists-centre", "/reklamgoster_orta_v35.asp", tr);
    lists("lists-guide-now-some", "/guide/now.json?ids=l1.zavrek.klip,l2.diger.bir");
    // A list's note: the one part of these answers whose wording may change (the
    // notes' language); nothing else in them may.
    notes("notes-menu-tr", "/zavrek_tr_v3/menu4.asp");
    notes("notes-menu-en", "/zavrek_eng_v3/menu4.asp");
    notes("notes-menu-reload", "/zavrek_tr_v3/menu4.asp?id=1", en);
    // The guide.
    raw("guide-now", "GET /guide/now.json HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n",
        Body::Whole, {"etag"});
    get("guide-now-some", "/guide/now.json?ids=zavrek.uzak,yok");
    // Files: the pages' scripts by digest, the vendor folder, the data folder.
    get("asset-menu", "/assets/menu.js?v=1");
    get("asset-player-gzip", "/assets/player.js", "Accept-Encoding: gzip\r\n");
    get("asset-player-head", "/assets/player.js", {}, "HEAD");
    get("asset-unknown", "/assets/yok.js");
    get("vendor-hls", "/vendor/hls.min.js");
    get("vendor-mpegts-head", "/vendor/mpegts.js", {}, "HEAD");
    get("vendor-missing", "/vendor/yok.js");
    get("data-playlist", "/data/media/hls/index.m3u8");
    get("data-logo", "/data/media/logo.png");
    get("data-private-list", "/data/channels.m3u");
    get("data-dot-file", "/data/.hidden.m3u");
    get("data-climbing", "/data/media/../channels.m3u");
    get("data-encoded-slash", "/data/media%2fklip.mp4");
    // The live window follows the clock: its sequence numbers, so its length, vary.
    raw("data-live-playlist",
        "GET /data/media/canli/live.m3u8 HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n",
        Body::Varies, {"content-length"});
    // Byte ranges of a media file.
    get("media-whole", "/data/media/klip.mp4");
    get("media-head", "/data/media/klip.mp4", {}, "HEAD");
    get("range-first", "/data/media/klip.mp4", "Range: bytes=0-99\r\n");
    get("range-zero-open", "/data/media/klip.mp4", "Range: bytes=0-\r\n");
    get("range-middle", "/data/media/klip.mp4", "Range: bytes=50000-50099\r\n");
    get("range-suffix", "/data/media/klip.mp4", "Range: bytes=-100\r\n");
    get("range-suffix-longer", "/data/media/klip.mp4", "Range: bytes=-200000\r\n");
    get("range-open-ended", "/data/media/klip.mp4", "Range: bytes=99900-\r\n");
    get("range-last-clipped", "/data/media/klip.mp4", "Range: bytes=99950-250000\r\n");
    get("range-past-end", "/data/media/klip.mp4", "Range: bytes=100000-\r\n");
    get("range-past-end-head", "/data/media/klip.mp4", "Range: bytes=200000-200010\r\n", "HEAD");
    get("range-suffix-zero", "/data/media/klip.mp4", "Range: bytes=-0\r\n");
    get("range-several", "/data/media/klip.mp4", "Range: bytes=0-1,4-5\r\n");
    get("range-several-one-left", "/data/media/klip.mp4", "Range: bytes=0-9,200000-\r\n");
    get("range-malformed", "/data/media/klip.mp4", "Range: bytes=x-y\r\n");
    get("range-reversed", "/data/media/klip.mp4", "Range: bytes=500-100\r\n");
    get("range-other-unit", "/data/media/klip.mp4", "Range: items=0-5\r\n");
    get("range-head", "/data/media/klip.mp4", "Range: bytes=10-19\r\n", "HEAD");
    get("range-on-page", "/hakkinda.asp", "Range: bytes=0-10\r\n");
    // Conditional requests.
    get("menu-if-none-match", "/zavrek_tr_v3/menu4.asp",
        "If-None-Match: {etag:/zavrek_tr_v3/menu4.asp}\r\n");
    get("menu-if-none-match-list", "/zavrek_eng_v3/menu4.asp",
        "If-None-Match: \"x\", {etag:/zavrek_eng_v3/menu4.asp}\r\n");
    get("menu-if-none-match-head", "/zavrek_tr_v3/menu4.asp",
        "If-None-Match: {etag:/zavrek_tr_v3/menu4.asp}\r\n", "HEAD");
    get("asset-if-none-match", "/assets/menu.js", "If-None-Match: {etag:/assets/menu.js}\r\n");
    get("asset-if-none-match-gzip", "/assets/menu.js",
        "If-None-Match: {etag:/assets/menu.js}\r\nAccept-Encoding: gzip\r\n");
    get("menu-if-none-match-other", "/zavrek_tr_v3/menu4.asp", "If-None-Match: \"nope\"\r\n");
    get("media-if-modified-since", "/data/media/logo.png",
        "If-Modified-Since: Thu, 01 Jan 2099 00:00:00 GMT\r\n");
    get("media-if-none-match", "/data/media/logo.png", "If-None-Match: *\r\n");
    // Endless forms of the data folder's files.
    raw("stream-radio",
        "GET /data/media/ritim.live.mp3 HTTP/1.0\r\nHost: {host}\r\nRange: bytes=0-\r\n\r\n",
        Body::Start);
    get("stream-missing-source", "/data/media/yok.live.mp3");
    // Relay and conversion addresses that are not the server's own.
    get("relay-bad-signature",
        "/relay?c=zavrek.uzak&u=http%3A%2F%2F127.0.0.1%3A9%2Fyayin%2Findex.m3u8&s=0000");
    get("relay-no-fields", "/relay");
    get("convert-bad-signature",
        "/convert?c=zavrek.uzak&u=http%3A%2F%2F127.0.0.1%3A9%2Fyayin%2Findex.m3u8&s=00&k="
        "0123456789abcdef0123456789abcdef");
    get("convert-status-bad-token", "/convert/status?k=yok");
    get("convert-stop-bad-token", "/convert/stop?k=yok");
    // Errors.
    get("not-found", "/yok.asp");
    get("not-found-capitals", "/Yok/Boyle");
    get("method-post", "/", "Content-Length: 0\r\n", "POST");
    get("method-options", "/", {}, "OPTIONS");
    raw("bad-host", "GET / HTTP/1.1\r\nHost: somewhere.example\r\nConnection: close\r\n\r\n");
    raw("no-host", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    raw("http10-no-host", "GET /hakkinda.asp HTTP/1.0\r\n\r\n");
    raw("malformed-line", "GARBAGE\r\n\r\n");
    raw("bad-version", "GET / HTTP/9.9\r\nHost: {host}\r\nConnection: close\r\n\r\n");
    get("target-too-long", "/" + QByteArray(9000, 'a'));
    get("too-many-fields", "/?" + QByteArray(150, '&'));
    get("header-too-large", "/", "X-Filler: " + QByteArray(17000, 'b') + "\r\n");
    get("too-many-headers", "/", QByteArray("X-Some: 1\r\n").repeated(70));
    get("body-too-large", "/", "Content-Length: 100000\r\n", "POST");
}

void TestServerRecorded::answers()
{
    QFETCH(QString, profile);
    QFETCH(QByteArray, request);
    QFETCH(int, body);
    QFETCH(QByteArrayList, masked);
    const quint16 port = m_ports.at(profile);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    request.replace("{host}", host);
    // "{etag:/path}": the ETag the server gives that address now, for a conditional
    // request that matches.
    static const QRegularExpression etagOf(QStringLiteral("\\{etag:([^}]*)\\}"));
    const auto wanted = etagOf.match(QString::fromLatin1(request));
    if (wanted.hasMatch()) {
        const QByteArray first =
            exchange(port, "GET " + wanted.captured(1).toLatin1() + " HTTP/1.1\r\nHost: " + host +
                               "\r\nConnection: close\r\n\r\n");
        static const QRegularExpression etag(QStringLiteral("(?im)^etag: *([^\r\n]*)"));
        const auto found = etag.match(QString::fromLatin1(first));
        QVERIFY2(found.hasMatch(), first.left(400).constData());
        request.replace(wanted.captured(0).toLatin1(), found.captured(1).toLatin1());
    }
    const QByteArray answer =
        exchange(port, request, Body(body) == Body::Start ? streamStartBytes : -1);
    const QByteArray kept = keptForm(answer, port, Body(body), masked);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    if (!m_recordTo.isEmpty()) {
        QVERIFY(writeFile(m_recordTo + u'/' + name + QStringLiteral(".http"), kept));
        return;
    }
    QFile expectedFile(caseFile(name));
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly),
             qPrintable(QStringLiteral("no recording %1").arg(expectedFile.fileName())));
    const QByteArray expected = expectedFile.readAll();
    if (expected != kept) {
        const QString actualDir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/recorded-actual");
        QDir().mkpath(actualDir);
        writeFile(actualDir + u'/' + name + QStringLiteral(".http"), kept);
        QFAIL(qPrintable(QStringLiteral("%1 differs from its recording at %2\n(whole answer: %3)")
                             .arg(name, QString::fromUtf8(firstDifference(expected, kept)),
                                  actualDir + u'/' + name + QStringLiteral(".http"))));
    }
}

QTEST_GUILESS_MAIN(TestServerRecorded)
#include "tst_server_recorded.moc"
