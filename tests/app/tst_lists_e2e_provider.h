/*
 * Runs a fake IPTV provider on loopback for end-to-end list tests, built from two TinyHttp servers
 * that each answer one request per connection through a handler function. The panel server checks
 * the credentials in the query. It then answers the channel list with 401, 500, 304 or a full
 * body, optionally gzipped, depending on the public failing and changed flags and the
 * If-None-Match header. It also serves a gzipped guide whose programmes are stamped around the
 * current time. The stream server rewrites a playlist file from the segment folder into a playlist
 * whose segment URIs point at its own /seg/ paths, and serves those files. listen must succeed
 * before any address is built, because the addresses embed the bound ports.
 */
#pragma once

// A provider on loopback as IPTV users meet one: a panel that hands out a channel list
// behind a login address (with ETag and gzip, as careful clients ask for) and names a
// gzipped guide in its header, and a second host that serves the streams.

#include "http/compression.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

// One request in, one answer out, then the connection closes.
class TinyHttp : public QObject
{
public:
    // Parsed form of the request line and headers only; any request body is never read.
    struct Request
    {
        QString path;
        QUrlQuery query;
        // Names are lower-cased so handler lookups such as "if-none-match" match whatever case the
        // client sent; QHash::insert replaces, so a repeated header keeps its last value.
        QHash<QByteArray, QByteArray> headers; // lower-case names
    };
    struct Answer
    {
        // A handler that returns an untouched Answer produces a 404 with an empty body.
        int status = 404;
        QByteArray type = "text/plain";
        QByteArray body;
        // Appended verbatim after the fixed Content-Type and Content-Length lines, each ended with
        // CRLF.
        QList<QByteArray> headers; // whole lines, "Name: value"
    };
    using Handler = std::function<Answer(const Request&)>;

    explicit TinyHttp(Handler handler) : m_handler(std::move(handler))
    {
        // One newConnection signal may stand for several queued connections, so the loop drains
        // them all.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_port ? m_port : port());
    }
    void rememberPort() { m_port = port(); }
    // Keyed by path without the query; a path never requested gives 0.
    int requests(const QString& path) const { return m_counts.value(path); }

private:
    // The socket is parented to this object so it goes with the server. The heap buffer is shared
    // by both lambdas and freed on disconnect.
    void serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Until the blank line ending the headers arrives, partial data stays in the buffer
            // and the next readyRead appends to it.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            Request request;
            // "GET /get.php?username=...&type=m3u_plus HTTP/1.1" gives the target as its second
            // token, and QUrl splits it into path and query.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            const QUrl url(QString::fromLatin1(first.value(1)));
            request.path = url.path();
            request.query = QUrlQuery(url);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // colon > 0 skips lines without a colon or with an empty name.
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            // Counted before the handler runs, so requests answered with 401 or 404 count too.
            m_counts[request.path] += 1;
            const Answer answer = m_handler(request);
            // The reason phrase is always "X". Content-Length is the size of the body as the
            // handler left it, so after any gzip.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
            head += "Content-Type: " + answer.type + "\r\n";
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            for (const QByteArray& line : answer.headers)
                head += line + "\r\n";
            head += "Connection: close\r\n\r\n";
            socket->write(head + answer.body);
            // disconnectFromHost closes only after pending written data is sent, so the answer
            // reaches the client before the disconnected slot frees the buffer.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    QHash<QString, int> m_counts;
    quint16 m_port = 0;
};

class LoopbackProvider
{
public:
    // With roughly 160 bytes reserved per channel, the list reserves about 3.2 MB up front.
    static constexpr int channelCount = 20000;
    inline static const QString user = QStringLiteral("ali");
    inline static const QString password = QStringLiteral("Gizli.Sifre-93");

    LoopbackProvider(const QString& segmentFolder)
        : m_panel([this](const TinyHttp::Request& r) { return panel(r); }),
          m_streams([this](const TinyHttp::Request& r) { return streams(r); }),
          m_segments(segmentFolder)
    {
    }

    // Short-circuits: the stream host is not started if the panel fails to listen.
    bool listen() { return m_panel.listen() && m_streams.listen(); }
    TinyHttp& panel() { return m_panel; }
    TinyHttp& streamHost() { return m_streams; }

    QString listAddress() const
    {
        return m_panel.base() + QStringLiteral("/get.php?username=%1&password=%2&type=m3u_plus"
                                               "&output=ts")
                                    .arg(user, password);
    }
    QString streamAddress(int number) const
    {
        // Number 7 gives base + "/live/<user>/<password>/7.m3u8"; the stream handler accepts any
        // name under that prefix ending in .m3u8.
        return m_streams.base() +
               QStringLiteral("/live/%1/%2/%3.m3u8").arg(user, password).arg(number);
    }

    // The next answers of the list address: 500 while failing; a new channel at the
    // end once changed.
    bool failing = false;
    // Also switches the ETag from "v1" to "v2", so clients holding v1 get the new list.
    bool changed = false;
    // Both counters move only for requests with the right credentials while not failing.
    int listAnswers200 = 0;
    int listAnswers304 = 0;

private:
    // Each channel takes two lines, EXTINF then URL. The group is i/1000, so channels 1..999 fall
    // in "Grup 0", 1000..1999 in "Grup 1", and 20000 alone in "Grup 20".
    QByteArray list() const
    {
        QByteArray m3u =
            "#EXTM3U x-tvg-url=\"" + (m_panel.base() + "/epg/guide.xml.gz").toUtf8() + "\"\n";
        m3u.reserve(channelCount * 160);
        for (int i = 1; i <= channelCount; ++i) {
            m3u += "#EXTINF:-1 tvg-id=\"kanal" + QByteArray::number(i) +
                   ".tr\" group-title=\"Grup " + QByteArray::number(i / 1000) + "\",Kanal " +
                   QByteArray::number(i) + "\n";
            m3u += streamAddress(i).toUtf8() + "\n";
        }
        // The extra channel is numbered channelCount + 1 and always comes last.
        if (changed) {
            m3u += "#EXTINF:-1 tvg-id=\"yeni.tr\" group-title=\"Yeni\",Yepyeni Kanal\n";
            m3u += streamAddress(channelCount + 1).toUtf8() + "\n";
        }
        return m3u;
    }

    // Checks run in order: credentials (401 even while failing), then failing (500 without ETag),
    // then ETag match (304 without building the list), then the full 200.
    TinyHttp::Answer panel(const TinyHttp::Request& r)
    {
        TinyHttp::Answer a;
        if (r.path == QLatin1String("/get.php")) {
            if (r.query.queryItemValue(QStringLiteral("username")) != user ||
                r.query.queryItemValue(QStringLiteral("password")) != password) {
                a.status = 401;
                return a;
            }
            if (failing) {
                a.status = 500;
                a.body = "internal error";
                return a;
            }
            const QByteArray etag = changed ? "\"v2\"" : "\"v1\"";
            // The raw header value is compared with the quoted tag, quotes included; a weak or
            // listed tag does not match.
            if (r.headers.value("if-none-match") == etag) {
                ++listAnswers304;
                a.status = 304;
                a.headers.append("ETag: " + etag);
                return a;
            }
            ++listAnswers200;
            a.status = 200;
            a.type = "audio/x-mpegurl; charset=utf-8";
            a.headers.append("ETag: " + etag);
            a.body = list();
            // Any Accept-Encoding value containing "gzip" gets a compressed body, and the ETag is
            // the same for both encodings.
            if (r.headers.value("accept-encoding").contains("gzip")) {
                a.body = zavrek::server::http::gzip(a.body);
                a.headers.append(QByteArray("Content-Encoding: gzip"));
            }
            return a;
        }
        // The guide needs no credentials and is gzipped whatever the client accepts.
        if (r.path == QLatin1String("/epg/guide.xml.gz")) {
            a.status = 200;
            a.type = "application/gzip";
            a.body = zavrek::server::http::gzip(guide());
            return a;
        }
        return a;
    }

    // Has one channel and two programmes around the current UTC time: one from an hour ago to an
    // hour ahead, the next from one to two hours ahead. A client thus finds a current and a next
    // programme whenever the test runs.
    static QByteArray guide()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto stamp = [](const QDateTime& t) {
            return t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
        };
        QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
            "<channel id=\"kanal1.tr\"><display-name>Kanal 1</display-name></channel>\n";
        xml += "<programme start=\"" + stamp(now.addSecs(-3600)) + "\" stop=\"" +
               stamp(now.addSecs(3600)) +
               "\" channel=\"kanal1.tr\"><title>Akşam Bülteni</title></programme>\n";
        xml += "<programme start=\"" + stamp(now.addSecs(3600)) + "\" stop=\"" +
               stamp(now.addSecs(7200)) +
               "\" channel=\"kanal1.tr\"><title>Gece Filmi</title></programme>\n</tv>\n";
        return xml;
    }

    // Every channel is the same live HLS stream: a media playlist without an end, of
    // the sample channel's segments.
    TinyHttp::Answer streams(const TinyHttp::Request& r)
    {
        TinyHttp::Answer a;
        // Wrong credentials in a stream path fall through to the default 404, not 401.
        const QString prefix = QStringLiteral("/live/%1/%2/").arg(user, password);
        if (r.path.startsWith(prefix) && r.path.endsWith(QLatin1String(".m3u8"))) {
            // Re-read on each request; if the file is missing the answer is 404.
            QFile source(m_segments + QStringLiteral("/loop.m3u8"));
            if (!source.open(QIODevice::ReadOnly))
                return a;
            QByteArray playlist;
            for (const QByteArray& line : source.readAll().split('\n')) {
                if (line.startsWith("#EXT-X-ENDLIST") || line.startsWith("#EXT-X-PLAYLIST-TYPE"))
                    continue;
                // Lines starting with '#' and empty lines pass unchanged; a URI line such as
                // "seg0.ts" becomes base + "/seg/seg0.ts" on this host.
                playlist +=
                    (!line.isEmpty() && !line.startsWith('#'))
                        ? (m_streams.base() + QStringLiteral("/seg/")).toUtf8() + line.trimmed()
                        : line;
                playlist += '\n';
            }
            a.status = 200;
            a.type = "application/vnd.apple.mpegurl";
            a.body = playlist;
            return a;
        }
        if (r.path.startsWith(QLatin1String("/seg/"))) {
            // mid(5) drops "/seg/", and the rest is taken relative to the segment folder.
            QFile segment(m_segments + QLatin1Char('/') + r.path.mid(5));
            // Any path containing ".." gets the default 404 and the file is not opened.
            if (r.path.contains(QLatin1String("..")) || !segment.open(QIODevice::ReadOnly))
                return a;
            a.status = 200;
            a.type = "video/mp2t";
            a.body = segment.readAll();
        }
        return a;
    }

    // Declared before m_streams, so it is built first; both handlers capture the provider's this.
    TinyHttp m_panel;
    TinyHttp m_streams;
    QString m_segments;
};
