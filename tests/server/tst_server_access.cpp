// The program's own server answers the program alone: any other local process
// reaches its loopback port, and its pages hold the user's channels and their
// providers' addresses. Without this run's key a request learns nothing; an external
// player gets one address for one channel, once; the standalone server stays open.

#include "routes/accessgate.h"
#include "service/embeddedserver.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace zavrek::server;
using routes::AccessGate;

namespace {

// The outcome of one request. It stays at status 0 with an empty body when get() gives up after 15
// seconds, so a timeout fails any comparison against a real HTTP status.
struct Answer
{
    // Taken from the reply's HTTP status attribute; toInt() of an absent attribute gives 0, as
    // when no HTTP answer came at all.
    int status = 0;
    QByteArray body;
};

// How a request carries (or fails to carry) the key.
enum class Credential
{
    // No key anywhere in the request.
    None,
    // The right key as a raw Cookie header named AccessGate::cookieName.
    Cookie,
    // The right key in the EmbeddedServer::keyHeader header.
    Header,
    // A key of the right length with its first character changed, sent as the cookie.
    WrongCookie,
    // The same altered key, sent in the header.
    WrongHeader,
    // The right key, but appended to the address as a k= query parameter; the server must refuse
    // it there.
    KeyInQuery,
};

// It appears in the provider's folder and stream path, so verifyTellsNothing() and the one-use
// address checks look for it in every answer.
const QString providerPassword = QStringLiteral("s3cret");

} // namespace

// Lets QTest::addColumn<Credential>() and QFETCH carry the enum in data rows.
Q_DECLARE_METATYPE(Credential)

class TestServerAccess : public QObject
{
    Q_OBJECT

private:
    // Holds the shared data folder and list.m3u for the whole run; QTemporaryDir removes it when
    // the test object is destroyed.
    QTemporaryDir m_tmp;
    // A provider's panel, on loopback, with the user's name and password in its
    // stream addresses.
    EmbeddedServer m_provider;
    // A host that takes connections and never answers: conversions of its stream
    // wait and hold their places.
    QTcpServer m_silent;
    // The server under test. It is started without Access::Open, so it guards with a key, which
    // initTestCase checks is 64 characters long.
    EmbeddedServer m_server;

    // The provider's playlist address with the password in its path, as providers hand them out.
    // It depends on m_provider's port, so it is only meaningful after m_provider has started.
    QString providerStream() const
    {
        return m_provider.baseUrl() + QStringLiteral("/data/live/john/") + providerPassword +
               QStringLiteral("/2.m3u8");
    }

    // Writes a fixture file whole, replacing any earlier content.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        // On failure QVERIFY records it and returns from this helper only, so the caller goes on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // `endedAt`: where the redirects led.
    static Answer get(QNetworkAccessManager& network, QNetworkRequest request,
                      QUrl* endedAt = nullptr)
    {
        // The unique_ptr deletes the reply on every return path.
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        // An already finished reply needs no wait. Otherwise this waits up to 15 s and returns an
        // empty Answer (status 0) on timeout.
        if (!reply->isFinished() && !done.wait(15000))
            return {};
        // reply->url() is the last address after any redirects the manager followed, so relative
        // names in the body can be resolved against it.
        if (endedAt)
            *endedAt = reply->url();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->readAll()};
    }

    // Sends path to m_server carrying the key as credential says. Each call uses a fresh manager,
    // so no cookie carries over from one call to the next.
    Answer get(const QString& path, Credential credential)
    {
        QString address = m_server.baseUrl() + path;
        QNetworkRequest request;
        const QByteArray key = m_server.accessKey();
        QByteArray wrong = key;
        // Flips the first character between '0' and '1' and otherwise '0', so the wrong key always
        // differs from the real one but keeps its length: a key starting "a3" becomes "03", one
        // starting "0f" becomes "1f".
        wrong[0] = wrong[0] == '0' ? '1' : '0';
        switch (credential) {
        case Credential::None:
            break;
        case Credential::Cookie:
            request.setRawHeader("Cookie", QByteArray(AccessGate::cookieName) + '=' + key);
            break;
        case Credential::Header:
            request.setRawHeader(EmbeddedServer::keyHeader, key);
            break;
        case Credential::WrongCookie:
            request.setRawHeader("Cookie", QByteArray(AccessGate::cookieName) + '=' + wrong);
            break;
        case Credential::WrongHeader:
            request.setRawHeader(EmbeddedServer::keyHeader, wrong);
            break;
        case Credential::KeyInQuery:
            // Adds k=<key> with '?' or '&', whichever the path needs: "/" becomes "/?k=<key>", and
            // "/watch?c=uzak" becomes "/watch?c=uzak&k=<key>".
            address += (path.contains(u'?') ? u'&' : u'?') + QStringLiteral("k=") +
                       QString::fromLatin1(key);
            break;
        }
        request.setUrl(QUrl(address));
        // Redirects are not followed, so a check sees the server's first answer and not some page
        // a redirect leads to.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkAccessManager network;
        return get(network, request);
    }

    // What must never reach a client without the key.
    void verifyTellsNothing(const QByteArray& body)
    {
        // Both channel names and both channel addresses from list.m3u, the provider's password,
        // and the provider's port (it appears in the uzak address). Any of them in a refused
        // answer fails, and the body is printed.
        for (const QString& secret :
             {QStringLiteral("Yerel Kanal"), QStringLiteral("Uzak Kanal"), providerPassword,
              QStringLiteral("/live/john"), QStringLiteral("yerel/index.m3u8"),
              QString::number(m_provider.port())})
            QVERIFY2(!body.contains(secret.toUtf8()), body.constData());
    }

private slots:
    // The order matters: list.m3u names the provider's and the silent host's ports, so both must
    // listen before the list is written and before m_server starts reading it.
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        const QString data = m_tmp.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/yerel")));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/live/john/") + providerPassword));
        // Two 2-second segments named relative to the playlist, so a player resolves them against
        // wherever it fetched the playlist.
        const QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                                    "#EXTINF:2.0,\nseg0.ts\n#EXTINF:2.0,\nseg1.ts\n";
        for (const QString& folder : {data + QStringLiteral("/yerel"),
                                      data + QStringLiteral("/live/john/") + providerPassword}) {
            // Exactly 188 bytes each; oneUseAddressPlaysOneChannel compares segment sizes to this.
            write(folder + QStringLiteral("/seg0.ts"), QByteArray(188, 'G'));
            write(folder + QStringLiteral("/seg1.ts"), QByteArray(188, 'G'));
        }
        write(data + QStringLiteral("/yerel/index.m3u8"), playlist);
        write(data + QStringLiteral("/live/john/") + providerPassword + QStringLiteral("/2.m3u8"),
              playlist);
        // A data file that no channel names; only a request holding the key may read it.
        write(data + QStringLiteral("/secret.txt"), "not for other processes");
        // The local transport stream behind the "yerelts" channel, used by
        // conversionReadsTheServersOwnFile.
        QVERIFY(QFile::copy(QStringLiteral(ZAVREK_SOURCE_DIR "/server/share/media/haber.ts"),
                            data + QStringLiteral("/haber.ts")));

        ServerOptions provider;
        provider.dataDir = data;
        provider.log = [](const QString&) {};
        // The provider shares the data folder but runs open, with no key; standaloneStaysOpen
        // relies on this.
        QVERIFY(m_provider.start(provider, EmbeddedServer::Access::Open));

        // Nothing ever reads from or answers its connections, so the "ts" channel's conversions
        // wait indefinitely.
        QVERIFY(m_silent.listen(QHostAddress::LocalHost));
        const QString list = m_tmp.filePath(QStringLiteral("list.m3u"));
        // Four channels: yerel (a playlist in the data folder), uzak (the provider's stream),
        // yerelts (haber.ts in the data folder) and ts (the silent host).
        write(list, ("#EXTM3U\n"
                     "#EXTINF:-1 tvg-id=\"yerel\",Yerel Kanal\nyerel/index.m3u8\n"
                     "#EXTINF:-1 tvg-id=\"uzak\",Uzak Kanal\n" +
                     providerStream() +
                     "\n#EXTINF:-1 tvg-id=\"yerelts\",Yerel TS\nhaber.ts\n"
                     "#EXTINF:-1 tvg-id=\"ts\",TS Kanal\n"
                     "http://127.0.0.1:" +
                     QString::number(m_silent.serverPort()) + "/kanal.ts\n")
                        .toUtf8());
        ServerOptions options;
        options.playlistFile = list;
        options.dataDir = data;
        options.log = [](const QString&) {};
        QVERIFY(m_server.start(options));
        // A key is only made in the guarded mode; the provider's stays empty.
        QCOMPARE(m_server.accessKey().size(), 64);
    }

    // One row per route with no credential, then bad credentials on "/", then one-use tokens the
    // server never issued.
    void refusesWithoutTheKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Credential>("credential");
        // Percent-encoding keeps the provider address's own ':' and '/' inside the u parameter.
        const QString relay =
            QStringLiteral("/relay?c=uzak&u=") + QUrl::toPercentEncoding(providerStream());
        const struct
        {
            const char* name;
            QString path;
        } paths[] = {
            {"channel list", QStringLiteral("/")},
            {"menu", QStringLiteral("/zavrek_tr_v3/menu4.asp")},
            {"player page", QStringLiteral("/wmp_player2.asp?url=uzak")},
            {"guide", QStringLiteral("/guide/now.json")},
            {"relay", relay},
            {"watch", QStringLiteral("/watch?c=uzak")},
            {"data file", QStringLiteral("/data/secret.txt")},
            {"channel file", QStringLiteral("/data/yerel/index.m3u8")},
            {"script", QStringLiteral("/vendor/hls.min.js")},
            {"no such page", QStringLiteral("/yok.asp")},
        };
        for (const auto& p : paths)
            QTest::addRow("%s", p.name) << p.path << Credential::None;
        QTest::addRow("wrong cookie") << QStringLiteral("/") << Credential::WrongCookie;
        QTest::addRow("wrong header") << QStringLiteral("/") << Credential::WrongHeader;
        // The key goes in a cookie or a header, never in an address that logs keep.
        QTest::addRow("key in the address") << QStringLiteral("/") << Credential::KeyInQuery;
        // A token of 64 'a' characters that the server never issued.
        QTest::addRow("one-use field, made up")
            << QStringLiteral("/watch?c=uzak&once=") + QString(64, u'a') << Credential::None;
        // The access key itself must not pass as a one-use token. QtTest runs initTestCase before
        // each test's data function, so the key exists here.
        QTest::addRow("one-use field, the key")
            << QStringLiteral("/watch?c=uzak&once=") + QString::fromLatin1(m_server.accessKey())
            << Credential::None;
    }
    void refusesWithoutTheKey()
    {
        QFETCH(QString, path);
        QFETCH(Credential, credential);
        // Every row must get 403, and the body must leak none of the secrets.
        const Answer answer = get(path, credential);
        QCOMPARE(answer.status, 403);
        verifyTellsNothing(answer.body);
    }

    void admitsItsKey_data()
    {
        QTest::addColumn<Credential>("credential");
        QTest::newRow("cookie, as the program's pages") << Credential::Cookie;
        QTest::newRow("header, as a native player") << Credential::Header;
    }
    // Both a page and a data-folder file must open with either way of sending the key.
    void admitsItsKey()
    {
        QFETCH(Credential, credential);
        const Answer list = get(QStringLiteral("/"), credential);
        QCOMPARE(list.status, 200);
        QVERIFY(list.body.contains("Yerel Kanal"));
        const Answer file = get(QStringLiteral("/data/yerel/index.m3u8"), credential);
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.startsWith("#EXTM3U"));
    }

    // Another user's program, as it would try: a plain HTTP client of its own.
    void anotherProcessIsRefused()
    {
        // A separate process with no key. If curl cannot start, waitForFinished returns false and
        // the test fails there.
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-i"),
                                            m_server.baseUrl() + QStringLiteral("/")});
        QVERIFY(curl.waitForFinished(15000));
        const QByteArray out = curl.readAllStandardOutput();
        // -i puts the status line first in the output, so the answer can be checked from its
        // start.
        QVERIFY2(out.startsWith("HTTP/1.1 403"), out.constData());
        verifyTellsNothing(out);
    }

    // The cookie the program puts into its web profile: the server's own origin only,
    // out of the pages' scripts' reach.
    void cookieIsTheKey()
    {
        // The cookie must be HttpOnly, so page scripts cannot read it, and have an empty domain,
        // so it belongs to the server's own host only. It is a session cookie with path "/".
        const QNetworkCookie cookie = m_server.accessCookie();
        QCOMPARE(cookie.name(), QByteArray(AccessGate::cookieName));
        QCOMPARE(cookie.value(), m_server.accessKey());
        QVERIFY(cookie.isHttpOnly());
        QVERIFY(cookie.domain().isEmpty());
        QVERIFY(cookie.isSessionCookie());
        QCOMPARE(cookie.path(), QStringLiteral("/"));
    }

    // An external player opens the address it was given and then, through the
    // server, the playlist's segments; with nothing else.
    void oneUseAddressPlaysOneChannel_data()
    {
        // Each channel is paired with the other one, which its address must not open.
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("other");
        QTest::newRow("file of the data folder") << "yerel"
                                                 << "uzak";
        QTest::newRow("provider's stream") << "uzak"
                                           << "yerel";
    }
    void oneUseAddressPlaysOneChannel()
    {
        QFETCH(QString, channel);
        QFETCH(QString, other);
        const QString address = m_server.oneUseAddress(channel);
        QVERIFY(address.startsWith(m_server.baseUrl()));
        // The address names neither the provider's password nor the server's key; a token stands
        // in for both.
        QVERIFY(!address.contains(providerPassword));
        QVERIFY(!address.contains(QString::fromLatin1(m_server.accessKey())));

        // A player's own cookies, as mpv and VLC keep them.
        QNetworkAccessManager player;
        // The jar belongs to player and keeps the session cookie from the first answer. Without
        // it, the segment requests below would carry no session.
        player.setCookieJar(new QNetworkCookieJar(&player));
        QUrl base;
        // This manager follows redirects by its own policy, and base records where they ended.
        const Answer playlist = get(player, QNetworkRequest(QUrl(address)), &base);
        QCOMPARE(playlist.status, 200);
        QVERIFY2(playlist.body.startsWith("#EXTM3U"), playlist.body.constData());

        // Its segments, as the playlist names them, relative to where it ended up.
        QString segment;
        // Keeps the last line that is not a tag, which is "seg1.ts" for the fixture playlist.
        for (const QByteArray& line : playlist.body.split('\n'))
            if (!line.isEmpty() && !line.startsWith('#'))
                segment = QString::fromUtf8(line);
        QVERIFY(!segment.isEmpty());
        // Fetches the same segment twice, as a player reloading a live playlist would; the session
        // must admit it each time.
        for (int reload = 0; reload < 2; ++reload) {
            const Answer piece = get(player, QNetworkRequest(base.resolved(QUrl(segment))));
            QCOMPARE(piece.status, 200);
            QCOMPARE(piece.body.size(), 188);
        }

        // Nothing but that channel's stream.
        QNetworkRequest list(QUrl(m_server.baseUrl() + QStringLiteral("/")));
        // The player's session opens only its own channel's stream: not the list, not a data file,
        // not the other channel.
        QCOMPARE(get(player, list).status, 403);
        QNetworkRequest secret(QUrl(m_server.baseUrl() + QStringLiteral("/data/secret.txt")));
        QCOMPARE(get(player, secret).status, 403);
        QNetworkRequest otherChannel(
            QUrl(m_server.baseUrl() + QStringLiteral("/watch?c=") + other));
        QCOMPARE(get(player, otherChannel).status, 403);

        // The player opens its address again, as it does to reconnect: its session
        // lets it.
        QCOMPARE(get(player, QNetworkRequest(QUrl(address))).status, 200);

        // Once: another process that read the address learns nothing with it, once
        // the moment for the player's own resent request is over.
        QTest::qWait(int(AccessGate::onceResentMs) + 200);
        // A fresh manager with no cookies, as another process would have; it must get 403 and
        // learn nothing.
        QNetworkAccessManager late;
        QNetworkRequest again{QUrl(address)};
        again.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::ManualRedirectPolicy);
        const Answer second = get(late, again);
        QCOMPARE(second.status, 403);
        verifyTellsNothing(second.body);
    }

    // A token's channel is the one it was made for: naming another with it admits
    // nothing, and spends nothing.
    void oneUseAddressIsBoundToItsChannel()
    {
        const QString address = m_server.oneUseAddress(QStringLiteral("yerel"));
        QString forged = address;
        // Keeps the genuine token but names the other channel.
        forged.replace(QStringLiteral("c=yerel"), QStringLiteral("c=uzak"));
        QVERIFY(forged != address);
        QNetworkAccessManager player;
        QNetworkRequest wrong{QUrl(forged)};
        wrong.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::ManualRedirectPolicy);
        QCOMPARE(get(player, wrong).status, 403);
        // The refused forgery did not spend the token: the genuine address still opens its
        // channel.
        QCOMPARE(get(player, QNetworkRequest(QUrl(address))).status, 200);
    }

    // Tokens and sessions run out on the gate's clock.
    void passesExpire_data()
    {
        // Time before the token is first used, then time before a second request that carries only
        // the session cookie.
        QTest::addColumn<qint64>("beforeFirstMs");
        QTest::addColumn<qint64>("beforeSecondMs");
        QTest::addColumn<bool>("firstAdmitted");
        QTest::addColumn<bool>("secondAdmitted");
        const qint64 once = AccessGate::onceValidMs;
        const qint64 idle = AccessGate::sessionIdleMs;
        QTest::newRow("taken at once, played on") << qint64(0) << qint64(1000) << true << true;
        // Used at onceValidMs - 1 it is admitted; at exactly onceValidMs it is refused, and with
        // no session the second request fails as well.
        QTest::newRow("taken just in time") << once - 1 << qint64(0) << true << true;
        QTest::newRow("taken too late") << once << qint64(0) << false << false;
        QTest::newRow("player paused a while") << qint64(0) << idle - 1 << true << true;
        // A second request exactly sessionIdleMs after the first is refused; one millisecond
        // earlier it is admitted.
        QTest::newRow("player gone quiet") << qint64(0) << idle << true << false;
    }
    void passesExpire()
    {
        QFETCH(qint64, beforeFirstMs);
        QFETCH(qint64, beforeSecondMs);
        QFETCH(bool, firstAdmitted);
        QFETCH(bool, secondAdmitted);
        // The gate reads this variable through the lambda, so moving it moves the gate's clock
        // without waiting.
        qint64 now = 1'000'000;
        AccessGate gate(routes::randomKey(), [&] { return now; });
        const QByteArray token = gate.issueOnce(QStringLiteral("yerel"));
        // Tells the gate which channel ids exist; only "yerel" does.
        const auto names = [](const QString& id) { return id == QLatin1String("yerel"); };

        now += beforeFirstMs;
        http::Request first;
        first.params = {{QStringLiteral("c"), QStringLiteral("yerel")},
                        {QStringLiteral("once"), QString::fromLatin1(token)}};
        const AccessGate::Verdict taken = gate.admit(first, names);
        QCOMPARE(taken.admitted, firstAdmitted);

        now += beforeSecondMs;
        // Takes the session value out of the Set-Cookie text "zavrek-pass=<hex>;". It is empty
        // when the gate set no cookie.
        const QByteArray session = QRegularExpression(QStringLiteral("^zavrek-pass=([0-9a-f]+);"))
                                       .match(QString::fromLatin1(taken.setCookie))
                                       .captured(1)
                                       .toLatin1();
        QCOMPARE(session.isEmpty(), !firstAdmitted);
        http::Request next;
        next.params = {{QStringLiteral("c"), QStringLiteral("yerel")}};
        // The second request carries the session alone, with no token.
        next.cookies = {{QStringLiteral("zavrek-pass"), QString::fromLatin1(session)}};
        QCOMPARE(gate.admit(next, names).admitted, secondAdmitted);
    }

    // A client sends its first request again when the connection broke before the
    // answer: that is the same player, for a moment.
    void resentFirstRequestIsThePlayers_data()
    {
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("at once") << qint64(0) << true;
        QTest::newRow("just in time") << AccessGate::onceResentMs - 1 << true;
        QTest::newRow("too late") << AccessGate::onceResentMs << false;
    }
    void resentFirstRequestIsThePlayers()
    {
        QFETCH(qint64, afterMs);
        QFETCH(bool, admitted);
        // The same token is sent again after afterMs; within onceResentMs it counts as the
        // player's resend.
        qint64 now = 0;
        AccessGate gate(routes::randomKey(), [&] { return now; });
        const auto names = [](const QString& id) { return id == QLatin1String("yerel"); };
        http::Request first;
        first.params = {
            {QStringLiteral("c"), QStringLiteral("yerel")},
            {QStringLiteral("once"), QString::fromLatin1(gate.issueOnce(QStringLiteral("yerel")))}};
        const AccessGate::Verdict taken = gate.admit(first, names);
        QVERIFY(taken.admitted);
        now += afterMs;
        const AccessGate::Verdict again = gate.admit(first, names);
        QCOMPARE(again.admitted, admitted);
        // A resend inside the window gets the very same session cookie, not a new one.
        if (admitted)
            QCOMPARE(again.setCookie, taken.setCookie);
    }

    // The many tokens a page could have made never pile up.
    void passesAreBounded()
    {
        // Issues maxPasses + 2 tokens in all. The first must have been dropped and the last must
        // still work.
        qint64 now = 0;
        AccessGate gate(routes::randomKey(), [&] { return now; });
        const QByteArray first = gate.issueOnce(QStringLiteral("yerel"));
        for (int i = 0; i < AccessGate::maxPasses; ++i)
            gate.issueOnce(QStringLiteral("yerel"));
        const QByteArray last = gate.issueOnce(QStringLiteral("yerel"));
        // Every channel id counts as known, so only the token decides; the requests name no
        // channel.
        const auto names = [](const QString&) { return true; };
        http::Request withFirst;
        withFirst.params = {{QStringLiteral("once"), QString::fromLatin1(first)}};
        QVERIFY(!gate.admit(withFirst, names).admitted);
        http::Request withLast;
        withLast.params = {{QStringLiteral("once"), QString::fromLatin1(last)}};
        QVERIFY(gate.admit(withLast, names).admitted);
    }

    // Where the player page has a channel converted.
    QString convertAddress(const QString& channel)
    {
        // Matches lazily, to the first closing tag after the convert-config block; compiled once
        // because it is static.
        static const QRegularExpression block(QStringLiteral(
            "<script type=\"application/json\" id=\"convert-config\">(.*?)</script>"));
        const QByteArray page =
            get(QStringLiteral("/wmp_player2.asp?url=") + channel, Credential::Header).body;
        // An empty string if the block or its "convert" field is absent, which the callers'
        // startsWith checks catch.
        return QJsonDocument::fromJson(block.match(QString::fromUtf8(page)).captured(1).toUtf8())
            .object()
            .value(QLatin1String("convert"))
            .toString();
    }

    QString conversionState(const QString& token)
    {
        // An empty string when the answer is not JSON with a "state" field.
        return QJsonDocument::fromJson(
                   get(QStringLiteral("/convert/status?k=") + token, Credential::Header).body)
            .object()
            .value(QLatin1String("state"))
            .toString();
    }

    // A conversion of a file of the data folder reads it through the server itself,
    // with a pass of its own: the server's key is in no helper's command line.
    void conversionReadsTheServersOwnFile()
    {
        const QString address = convertAddress(QStringLiteral("yerelts"));
        QVERIFY2(address.startsWith(QLatin1String("/convert?")), qPrintable(address));
        QNetworkAccessManager network;
        // k=yerel1 names this viewer's conversion; the same token is used to stop it and to read
        // its state.
        QNetworkRequest request(QUrl(m_server.baseUrl() + address + QStringLiteral("&k=yerel1")));
        request.setRawHeader(EmbeddedServer::keyHeader, m_server.accessKey());
        std::unique_ptr<QNetworkReply> viewer(network.get(request));
        QSignalSpy bytes(viewer.get(), &QIODevice::readyRead);
        // Converting may take a while to start, so this waits up to 60 s for the first output
        // bytes.
        QVERIFY(bytes.wait(60000));
        QCOMPARE(viewer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(viewer->bytesAvailable() > 0);
        get(QStringLiteral("/convert/stop?k=yerel1"), Credential::Header);
        viewer->abort();
        // Its place is free again before the next case counts places.
        QTRY_VERIFY_WITH_TIMEOUT(
            conversionState(QStringLiteral("yerel1")) != QLatin1String("running") &&
                conversionState(QStringLiteral("yerel1")) != QLatin1String("starting"),
            20000);
    }

    // Each conversion may take a whole core, and any page of the program may start
    // one: the program's server allows one per core, as the standalone one does.
    void conversionsAreLimitedToOnePerCore()
    {
        // The silent host's channel: its conversions never finish, so each one holds a place until
        // it is stopped.
        const QString address = convertAddress(QStringLiteral("ts"));
        QVERIFY2(address.startsWith(QLatin1String("/convert?")), qPrintable(address));
        const auto state = [this](const QString& token) { return conversionState(token); };

        // One viewer per core, with tokens v0 to v<cores-1>.
        const int cores = QThread::idealThreadCount();
        QNetworkAccessManager network;
        std::vector<std::unique_ptr<QNetworkReply>> viewers;
        for (int i = 0; i < cores; ++i) {
            const QString token = QStringLiteral("v%1").arg(i);
            QNetworkRequest request(
                QUrl(m_server.baseUrl() + address + QStringLiteral("&k=") + token));
            request.setRawHeader(EmbeddedServer::keyHeader, m_server.accessKey());
            viewers.emplace_back(network.get(request));
            // Each viewer must hold its place before the next starts, so the count is exact when
            // the extra one arrives.
            QTRY_VERIFY_WITH_TIMEOUT(state(token) == QLatin1String("starting") ||
                                         state(token) == QLatin1String("running"),
                                     15000);
        }
        // One more than the core count gets 503, and its state reads "busy".
        const Answer over = get(address + QStringLiteral("&k=over"), Credential::Header);
        QCOMPARE(over.status, 503);
        QCOMPARE(state(QStringLiteral("over")), QStringLiteral("busy"));

        // Stops every conversion and drops every viewer so no places stay taken.
        for (int i = 0; i < cores; ++i)
            get(QStringLiteral("/convert/stop?k=v%1").arg(i), Credential::Header);
        for (auto& viewer : viewers)
            viewer->abort();
    }

    // Operators run the standalone server for many users: it asks nobody for a key.
    void standaloneStaysOpen()
    {
        // The open provider answers "/" with no key at all.
        QNetworkAccessManager network;
        const Answer answer =
            get(network, QNetworkRequest(QUrl(m_provider.baseUrl() + QStringLiteral("/"))));
        QCOMPARE(answer.status, 200);
        QVERIFY(m_provider.accessKey().isEmpty());
        // In open mode a one-use address carries no once token.
        QVERIFY(!m_provider.oneUseAddress(QStringLiteral("yerel")).contains(QLatin1String("once")));
    }
};

// Runs the test with a QCoreApplication; nothing here needs a window.
QTEST_GUILESS_MAIN(TestServerAccess)
#include "tst_server_access.moc"
