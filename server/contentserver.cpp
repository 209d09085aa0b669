#include "contentserver.h"

#include "accesslog.h"
#include "announcements.h"
#include "assets.h"
#include "guidestore.h"
#include "httpserver.h"
#include "livestream.h"
#include "menucache.h"
#include "pages.h"
#include "playlist.h"
#include "playliststore.h"
#include "protocol.h"
#include "relay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <QHostAddress>

#include <chrono>

namespace zavrek::server {

namespace {

constexpr int maxRecommendations = 100;

const char* contentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src * data: blob:; media-src * data: blob:; connect-src *; worker-src 'self' blob:; "
    "object-src 'none'; base-uri 'none'";

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string toStd(const QString& s)
{
    return s.toUtf8().toStdString();
}

QString mimeType(const QString& path)
{
    static const QHash<QString, QString> types = {
        {"m3u8", "application/vnd.apple.mpegurl"},
        {"m3u", "audio/x-mpegurl"},
        {"m4s", "video/iso.segment"},
        {"mp4", "video/mp4"},
        {"m4v", "video/mp4"},
        {"m4a", "audio/mp4"},
        {"webm", "video/webm"},
        {"weba", "audio/webm"},
        {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},
        {"ogv", "video/ogg"},
        {"opus", "audio/ogg"},
        {"mp3", "audio/mpeg"},
        {"aac", "audio/aac"},
        {"flac", "audio/flac"},
        {"wav", "audio/wav"},
        {"ts", "video/mp2t"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"svg", "image/svg+xml"},
        {"webp", "image/webp"},
        {"js", "text/javascript; charset=utf-8"},
        {"map", "application/json"},
        {"css", "text/css; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
    };
    return types.value(QFileInfo(path).suffix().toLower(),
                       QStringLiteral("application/octet-stream"));
}

QString cookie(const http::Request& req, const QString& name)
{
    const auto count = req.get_header_value_count("Cookie");
    for (size_t i = 0; i < count; ++i) {
        const auto parts = fromStd(req.get_header_value("Cookie", i)).split(u';');
        for (const auto& part : parts) {
            const auto eq = part.indexOf(u'=');
            if (eq > 0 && part.left(eq).trimmed() == name)
                return part.mid(eq + 1).trimmed();
        }
    }
    return {};
}

QString param(const http::Request& req, const char* name)
{
    return req.has_param(name) ? fromStd(req.get_param_value(name)) : QString();
}

} // namespace

struct ContentServer::Impl
{
    explicit Impl(ServerOptions o)
        : options(std::move(o)),
          log(options.log
                  ? options.log
                  : [](const QString& line) { qInfo("zavrek-server: %s", qPrintable(line)); }),
          guide(options.guideFile, log), playlist(options.playlistFile, log),
          relay(options.relayKey)
    {
        // A new list: its menus are built and its guide is looked at before anyone asks.
        playlist.setPrepare([this](const PlaylistStore::Snapshot& list) {
            menuCache.prepare(list);
            guide.refresh(playlist.path(), list.guideAddress);
        });
    }

    ServerOptions options;
    std::function<void(const QString&)> log;
    // Before the playlist: the playlist's reading thread builds into it until it ends.
    MenuCache menuCache;
    GuideStore guide;
    PlaylistStore playlist;
    std::unique_ptr<http::HttpServer> http;
    std::unique_ptr<AccessLog> accessLog;
    std::atomic<int> port{0};
    // Host header values the server answers to: (lower-case name, port).
    QList<QPair<QString, int>> publicHosts;
    mutable QMutex recommendationMutex;
    QList<RecommendationRecord> recommendations;
    QMutex announcementLogMutex;
    QString lastAnnouncementProblem;

    void setup();
    void handle(const http::Request& req, http::Response& res);
    // Whether the request names this server in its Host header.
    bool hostAllowed(const http::Request& req) const;
    // The playlist, guide and announcement files: never served, wherever they are.
    bool isPrivateFile(const QString& canonical) const;
    QList<Announcements::Item> announcementItems();
    // The canonical path of a file inside `root`, or empty; `relativeOut` gets the
    // decoded relative path when it is well-formed.
    static QString fileInside(const QString& root, const QString& rawRelative,
                              QString* relativeOut = nullptr);
    bool serveFile(const QString& root, const QString& rawRelative, const http::Request& req,
                   http::Response& res);
    bool serveLivePlaylist(const QString& loopFile, http::Response& res);
    void serveRelay(const http::Request& req, http::Response& res);
    // What the player page opens for a channel.
    QString streamAddress(const Channel& channel) const;
    QString fallbackAddress(const Channel& channel) const;
    Relay relay;
    // An endless MP3 radio or raw MPEG-TS channel: a file looped and paced at its bit rate.
    bool serveEndless(const QString& sourceFile, const QString& relative, http::Response& res);
    std::atomic<bool> stopping{false};
};

namespace {

// Every page is a top-level page of one of the program's panes; none is ever
// shown in a frame, so no other page may frame one (clickjacking).
const char* framePolicy = "; frame-ancestors 'none'";

void sendHtml(http::Response& res, const QString& html, int status = 200)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy", std::string(contentSecurityPolicy) + framePolicy);
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(toStd(html), "text/html; charset=utf-8");
}

// A kept page: the engine keeps it too and asks again with If-None-Match.
void sendKept(http::Response& res, const MenuCache::Answer& page)
{
    res.status = page.status;
    res.set_header("Cache-Control", "no-cache");
    res.set_header("ETag", page.etag.toStdString());
    res.set_header("Vary", "Cookie, Accept-Language");
    res.set_header("Content-Security-Policy", std::string(contentSecurityPolicy) + framePolicy);
    res.set_header("Referrer-Policy", "no-referrer");
    if (page.status != 200)
        return;
    std::string body;
    body.reserve(size_t(page.size()));
    for (const auto& part : page.parts)
        body.append(part.constData(), size_t(part.size()));
    res.set_content(body, "text/html; charset=utf-8");
}

// The menu's language folder, remembered in a cookie; before the menu has been
// loaded, the engine's Accept-Language (which follows the user's locale) decides,
// Turkish only for a Turkish locale, as the program picks its menu folder.
Language pageLanguage(const http::Request& req)
{
    const QString remembered = cookie(req, QStringLiteral("zavrek_dil"));
    if (remembered == QLatin1String("en"))
        return Language::English;
    if (remembered == QLatin1String("tr"))
        return Language::Turkish;
    const QString first = fromStd(req.get_header_value("Accept-Language")).trimmed().toLower();
    return first.startsWith(QLatin1String("tr")) ? Language::Turkish : Language::English;
}

Theme themeFromCookie(const http::Request& req)
{
    Theme theme;
    const auto parts = cookie(req, QStringLiteral("zavrek_renk")).split(u'-');
    if (parts.size() == 2 && protocol::isHexColour(parts[0]) && protocol::isHexColour(parts[1])) {
        theme.light = parts[0].toUpper();
        theme.dark = parts[1].toUpper();
    }
    return theme;
}

// The HTTP library slices whatever ranges it parsed, even ones past the end of the
// file; here they are clipped to the file (suffix ranges resolved, open ends closed)
// and the unsatisfiable ones dropped. False when none is left: answer 416.
bool normaliseRanges(http::Ranges& ranges, size_t size)
{
    http::Ranges kept;
    const auto total = static_cast<ssize_t>(size);
    for (auto [first, last] : ranges) {
        if (first < 0) { // "bytes=-N": the last N bytes
            if (last <= 0 || total == 0)
                continue;
            first = std::max<ssize_t>(0, total - last);
            last = total - 1;
        } else {
            if (first >= total)
                continue;
            if (last < 0 || last >= total)
                last = total - 1;
            if (last < first)
                continue;
        }
        kept.emplace_back(first, last);
    }
    ranges = kept;
    return !kept.empty();
}

// An address of the playlist as the player opens it: relative ones live under /data/.
QString publicAddress(const QString& url)
{
    if (url.isEmpty() || url.contains(QLatin1String("://")))
        return url;
    return QStringLiteral("/data/") + QString::fromUtf8(QUrl::toPercentEncoding(url, "/"));
}

} // namespace

QList<Announcements::Item> ContentServer::Impl::announcementItems()
{
    if (options.announcementsFile.isEmpty())
        return {};
    const auto result = Announcements::load(options.announcementsFile);
    // The file is read at every poll; say what is wrong with it once, not every time.
    const QString problems = result.problems.join(QLatin1String("; "));
    QMutexLocker lock(&announcementLogMutex);
    if (problems != lastAnnouncementProblem) {
        lastAnnouncementProblem = problems;
        if (!problems.isEmpty())
            log(QStringLiteral("announcements %1: %2").arg(options.announcementsFile, problems));
    }
    return result.items;
}

QString ContentServer::Impl::fileInside(const QString& root, const QString& rawRelative,
                                        QString* relativeOut)
{
    // Encoded slashes, backslashes and NULs never name a file of ours; refuse them
    // before decoding so they cannot turn into separators afterwards.
    const QString lowered = rawRelative.toLower();
    if (root.isEmpty() || lowered.contains(QLatin1String("%2f")) ||
        lowered.contains(QLatin1String("%5c")) || lowered.contains(QLatin1String("%00")) ||
        rawRelative.contains(u'\\'))
        return {};
    const QString relative = QUrl::fromPercentEncoding(rawRelative.toUtf8());
    if (relative.isEmpty() || relative.contains(u'\\') || relative.contains(QChar(0)))
        return {};
    // Dot-named files and folders ("..", ".git", ".htpasswd") are never served.
    for (const auto& part : relative.split(u'/')) {
        if (part.isEmpty() || part.startsWith(u'.'))
            return {};
    }
    if (relativeOut)
        *relativeOut = relative;
    const QString rootCanonical = QFileInfo(root).canonicalFilePath();
    if (rootCanonical.isEmpty())
        return {};
    // The canonical path resolves symlinks: one that points out of the folder fails here.
    const QFileInfo info(rootCanonical + u'/' + relative);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(rootCanonical + u'/') ||
        !QFileInfo(canonical).isFile())
        return {};
    // A link inside the folder may still lead into a dot-named part of it.
    for (const auto& part : canonical.mid(rootCanonical.size() + 1).split(u'/')) {
        if (part.startsWith(u'.'))
            return {};
    }
    return canonical;
}

bool ContentServer::Impl::serveFile(const QString& root, const QString& rawRelative,
                                    const http::Request& req, http::Response& res)
{
    QString relative;
    const QString canonical = fileInside(root, rawRelative, &relative);
    if (isPrivateFile(canonical))
        return false;
    if (canonical.isEmpty()) {
        // A ".live" name without a file of its own: the endless form of its source.
        const QString source = livestream::loopSourceOf(relative);
        if (relative.isEmpty() || source.isEmpty() || root != options.dataDir)
            return false;
        const QString sourceFile =
            fileInside(root, QString::fromUtf8(QUrl::toPercentEncoding(source, "/")));
        if (sourceFile.isEmpty() || isPrivateFile(sourceFile))
            return false;
        return source.endsWith(QLatin1String(".m3u8")) ? serveLivePlaylist(sourceFile, res)
                                                       : serveEndless(sourceFile, relative, res);
    }

    const auto size = static_cast<size_t>(QFileInfo(canonical).size());
    if (!req.ranges.empty() && !normaliseRanges(const_cast<http::Request&>(req).ranges, size)) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("Range not satisfiable", "text/plain");
        return true;
    }
    // The status stays unset: the server then answers 206 for a range request.
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_file_content(canonical.toStdString(), toStd(mimeType(canonical)));
    return true;
}

bool ContentServer::Impl::serveLivePlaylist(const QString& loopFile, http::Response& res)
{
    QFile file(loopFile);
    if (file.size() > 256 * 1024 || !file.open(QIODevice::ReadOnly))
        return false;
    const auto loop = livestream::loopSegments(QString::fromUtf8(file.readAll()));
    if (loop.isEmpty())
        return false;
    // The wall clock, so every listener and a restarted server agree on the window.
    res.status = 200;
    res.set_header("Cache-Control", "no-cache, no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(toStd(livestream::slidingWindow(loop, QDateTime::currentMSecsSinceEpoch())),
                    "application/vnd.apple.mpegurl");
    return true;
}

bool ContentServer::Impl::serveEndless(const QString& sourceFile, const QString& relative,
                                       http::Response& res)
{
    auto file = std::make_shared<QFile>(sourceFile);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    // A transport stream carries its clock in itself: measured over the whole file
    // (a sample of a few megabytes), so the pace holds over the loop.
    const bool ts = sourceFile.endsWith(QLatin1String(".ts"));
    qsizetype firstFrame = 0;
    const int byteRate = ts ? (file->size() <= 16 * 1024 * 1024
                                   ? livestream::tsByteRate(file->read(16 * 1024 * 1024))
                                   : 0)
                            : livestream::mp3ByteRate(file->read(64 * 1024), &firstFrame);
    if (byteRate <= 0 || firstFrame >= file->size())
        return false;
    file->seek(firstFrame);

    QString name = QFileInfo(sourceFile).completeBaseName();
    for (const auto& ch : playlist.channels()) {
        if (ch.url == relative)
            name = ch.name;
    }
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    // A stream has no byte ranges; left unset, the status would become 206 for the
    // engine's "Range: bytes=0-", which it then refuses.
    res.status = 200;
    res.set_header("Cache-Control", "no-cache, no-store");
    if (!ts) {
        res.set_header("icy-name", toStd(name));
        res.set_header("icy-br", std::to_string(byteRate * 8 / 1000));
    }
    res.set_header("X-Content-Type-Options", "nosniff");

    // As an Icecast server sends it: a few seconds at once so that playback starts
    // quickly, then in step with the clock, the file over and over, until the
    // listener goes away or the server stops.
    struct Pace
    {
        QElapsedTimer clock;
        qint64 sent = 0;
        qint64 shift = 0; // of a transport stream's clock, one loop more at every start
    };
    auto pace = std::make_shared<Pace>();
    pace->clock.start();
    const qint64 burst = qint64(byteRate) * 3;
    // A transport stream ends at its last whole packet, and each time it starts over
    // its clock goes on by the file's length in time.
    const qint64 end = ts ? file->size() - file->size() % 188 : file->size();
    const qint64 loopTicks = ts ? end * 90000 / byteRate : 0;
    res.set_content_provider(
        ts ? "video/mp2t" : "audio/mpeg", [this, file, pace, byteRate, burst, firstFrame, ts, end,
                                           loopTicks](size_t, http::DataSink& sink) {
            if (stopping.load())
                return false;
            qint64 allowed = burst + pace->clock.elapsed() * byteRate / 1000 - pace->sent;
            // A transport stream goes out in whole packets, so their time stamps can be moved.
            if (ts)
                allowed -= allowed % 188;
            if (allowed <= 0) {
                sink.pause(50);
                return true;
            }
            char buffer[188 * 87];
            const auto want = [&] {
                return std::min({allowed, qint64(sizeof buffer), end - file->pos()});
            };
            qint64 got = file->read(buffer, want());
            if (got <= 0) {
                file->seek(firstFrame);
                pace->shift += loopTicks;
                got = file->read(buffer, want());
                if (got <= 0)
                    return false;
            }
            if (ts)
                livestream::shiftTimestamps(buffer, got, pace->shift);
            pace->sent += got;
            return sink.write(buffer, size_t(got));
        });
    return true;
}

namespace {

bool isRemote(const Channel& channel)
{
    return channel.url.contains(QLatin1String("://"));
}

// A user agent or referrer cannot be set by the page: such a channel always plays
// through the relay.
bool needsHeaders(const Channel& channel)
{
    return !channel.userAgent.isEmpty() || !channel.referrer.isEmpty();
}

} // namespace

QString ContentServer::Impl::streamAddress(const Channel& channel) const
{
    if (isRemote(channel) && needsHeaders(channel))
        return relay.address(channel.id, QUrl(channel.url));
    return publicAddress(channel.url);
}

// A host of another site must allow the page's scripts to read it (CORS): hls.js,
// mpegts.js and the page's own probe read streams with scripts; many IPTV hosts
// send no such headers. The relay reads the stream for them, same-site. A stream
// the media element plays itself needs nothing, nor does one already relayed.
QString ContentServer::Impl::fallbackAddress(const Channel& channel) const
{
    const bool scripted = channel.kind == StreamKind::Hls || channel.kind == StreamKind::Probe;
    if (!isRemote(channel) || !scripted || needsHeaders(channel))
        return {};
    return relay.address(channel.id, QUrl(channel.url));
}

namespace {

// A reply of the relay's fetch, waited for on this worker thread's own event loop.
struct RelayFetch
{
    std::unique_ptr<QNetworkAccessManager> network;
    QNetworkReply* reply = nullptr;

    bool waitFor(int ms, bool headersOnly)
    {
        if (reply->isFinished() ||
            (headersOnly && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()))
            return true;
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply,
                         headersOnly ? &QNetworkReply::metaDataChanged : &QNetworkReply::readyRead,
                         &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return reply->isFinished() || reply->bytesAvailable() > 0 ||
               (headersOnly &&
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    }
};

// The host's word on byte ranges, for the media element: whether it takes them
// and which bytes an answer holds. Only well-formed values are passed on.
void copyRangeHeaders(const QNetworkReply& reply, http::Response& res)
{
    static const QRegularExpression contentRange(
        QStringLiteral("^bytes (\\d{1,18}-\\d{1,18}|\\*)/(\\d{1,18}|\\*)$"));
    const QString given = QString::fromLatin1(reply.rawHeader("Content-Range")).trimmed();
    if (contentRange.match(given).hasMatch())
        res.set_header("Content-Range", toStd(given));
    if (reply.rawHeader("Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0)
        res.set_header("Accept-Ranges", "bytes");
}

} // namespace

void ContentServer::Impl::serveRelay(const http::Request& req, http::Response& res)
{
    auto refuse = [&](int status, const char* why) {
        res.status = status;
        res.set_content(why, "text/plain");
    };
    const QString id = param(req, "c");
    const QString target = param(req, "u");
    if (!relay.verify(id, target, param(req, "s")))
        return refuse(403, "Not an address of this server");
    Channel channel;
    bool found = false;
    for (const auto& ch : playlist.channels()) {
        if (ch.id == id) {
            channel = ch;
            found = true;
        }
    }
    if (!found)
        return refuse(404, "No such channel");

    // A media element asks for byte ranges to seek or to read an index at a
    // file's end; one range in the plain form is passed on as asked.
    static const QRegularExpression oneRange(
        QStringLiteral("^bytes=(\\d{1,18}-\\d{0,18}|-\\d{1,18})$"));
    const QString range = fromStd(req.get_header_value("Range")).trimmed();
    const bool passRange = oneRange.match(range).hasMatch();

    auto fetch = std::make_shared<RelayFetch>();
    fetch->network = std::make_unique<QNetworkAccessManager>();
    QUrl url(target, QUrl::StrictMode);
    // Redirects are followed here, each checked like the first address.
    for (int hop = 0;; ++hop) {
        if (hop > 5)
            return refuse(502, "Too many redirects");
        const auto address = Relay::allowedAddress(channel, url);
        if (!address) {
            log(QStringLiteral("relay for %1: refused %2").arg(id, url.host().left(100)));
            return refuse(403, "Address not allowed");
        }
        QNetworkRequest request = Relay::request(url, *address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(15000);
        if (!channel.userAgent.isEmpty())
            request.setHeader(QNetworkRequest::UserAgentHeader, channel.userAgent);
        if (!channel.referrer.isEmpty())
            request.setRawHeader("Referer", channel.referrer.toUtf8());
        if (passRange)
            request.setRawHeader("Range", range.toLatin1());
        if (fetch->reply)
            fetch->reply->deleteLater();
        fetch->reply = fetch->network->get(request);
        if (!fetch->waitFor(15000, true))
            return refuse(504, "The stream's host does not answer");
        const int status =
            fetch->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400 && fetch->reply->hasRawHeader("Location")) {
            url = url.resolved(QUrl::fromEncoded(fetch->reply->rawHeader("Location")));
            continue;
        }
        if (status == 416)
            copyRangeHeaders(*fetch->reply, res);
        if (status < 200 || status >= 300)
            return refuse(status >= 400 && status < 600 ? status : 502, "Upstream error");
        break;
    }

    const QString type = fetch->reply->header(QNetworkRequest::ContentTypeHeader).toString();
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (type.contains(QLatin1String("mpegurl"), Qt::CaseInsensitive) ||
        url.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive)) {
        // A playlist: whole, then every address in it through the relay as well.
        QByteArray text;
        while (!fetch->reply->isFinished() && text.size() < 4 * 1024 * 1024) {
            if (!fetch->waitFor(15000, false))
                return refuse(504, "The stream's host stopped answering");
            text += fetch->reply->readAll();
        }
        text += fetch->reply->readAll();
        // Against the address by name: the fetch itself may have gone to a number.
        res.set_content(toStd(relay.rewritePlaylist(QString::fromUtf8(text), url, id)),
                        "application/vnd.apple.mpegurl");
        return;
    }
    // Media: in the bytes the host sent, as the host said.
    if (fetch->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 206)
        res.status = 206;
    copyRangeHeaders(*fetch->reply, res);
    res.set_chunked_content_provider(
        toStd(type.isEmpty() ? QStringLiteral("application/octet-stream") : type.left(200)),
        [this, fetch](size_t, http::DataSink& sink) {
            if (stopping.load())
                return false;
            if (fetch->reply->bytesAvailable() == 0) {
                if (fetch->reply->isFinished()) {
                    sink.done();
                    return true;
                }
                if (!fetch->waitFor(15000, false))
                    return false;
                if (fetch->reply->bytesAvailable() == 0) {
                    if (fetch->reply->isFinished())
                        sink.done();
                    return fetch->reply->isFinished();
                }
            }
            const QByteArray data = fetch->reply->read(64 * 1024);
            return sink.write(data.constData(), size_t(data.size()));
        });
}

void ContentServer::Impl::handle(const http::Request& req, http::Response& res)
{
    const QString target = fromStd(req.target);
    const auto q = target.indexOf(u'?');
    const QString rawPath = q < 0 ? target : target.left(q);
    const QString rawQuery = q < 0 ? QString() : target.mid(q + 1);

    if (rawPath.startsWith(QLatin1String("/data/"))) {
        if (!serveFile(options.dataDir, rawPath.mid(6), req, res))
            sendHtml(res, pages::notFound(), 404);
        return;
    }
    if (rawPath == QLatin1String("/relay")) {
        serveRelay(req, res);
        return;
    }
    if (rawPath.startsWith(QLatin1String("/assets/"))) {
        // The pages' own scripts; the address carries their digest, so they keep long.
        const assets::Asset* asset = assets::find(rawPath.mid(8));
        if (!asset) {
            sendHtml(res, pages::notFound(), 404);
            return;
        }
        res.set_header("ETag", asset->etag.toStdString());
        res.set_header("Cache-Control", "no-cache");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (MenuCache::matches(QByteArray::fromStdString(req.get_header_value("If-None-Match")),
                               asset->etag)) {
            res.status = 304;
            return;
        }
        res.set_content(asset->body.toStdString(), asset->contentType.toStdString());
        return;
    }
    if (rawPath.startsWith(QLatin1String("/vendor/"))) {
        if (!serveFile(options.vendorDir, rawPath.mid(8), req, res))
            sendHtml(res, pages::notFound(), 404);
        return;
    }

    // The program's page addresses are matched without regard to case, as the
    // original server's were.
    const QString path = QUrl::fromPercentEncoding(rawPath.toUtf8()).toLower();
    const Language cookieLang = pageLanguage(req);
    const Theme theme = themeFromCookie(req);

    if (path == QLatin1String("/zavrek_tr_v3/menu4.asp") ||
        path == QLatin1String("/zavrek_eng_v3/menu4.asp")) {
        // The program loads the menu from its language's folder once, at start, and
        // reloads it after a theme change from the Turkish folder with "?id=" and a
        // token. The reload keeps the language the user had and starts with the
        // title of the channel that plays, so the selection and the stream stay.
        const bool reload = req.has_param("id");
        Language lang = path.startsWith(QLatin1String("/zavrek_tr_v3/")) ? Language::Turkish
                                                                         : Language::English;
        QString current;
        if (reload) {
            lang = cookieLang;
            current = protocol::channelIdFromVideoId(cookie(req, QStringLiteral("zavrek_kanal")));
        } else {
            // Remembered for the panes whose addresses carry no language.
            res.set_header("Set-Cookie",
                           lang == Language::Turkish
                               ? "zavrek_dil=tr; Path=/; Max-Age=31536000; SameSite=Lax; HttpOnly"
                               : "zavrek_dil=en; Path=/; Max-Age=31536000; SameSite=Lax; HttpOnly");
        }
        sendKept(res, menuCache.answer(
                          playlist.snapshot(), lang, theme, current,
                          QByteArray::fromStdString(req.get_header_value("If-None-Match"))));
        return;
    }
    if (path == QLatin1String("/wmp_player2.asp") ||
        path == QLatin1String("/video/player_full.asp")) {
        const bool full = path == QLatin1String("/video/player_full.asp");
        const QString id = full ? protocol::channelIdFromVideoId(param(req, "video_id"))
                                : protocol::channelIdFromPlayerQuery(rawQuery);
        const auto snapshot = playlist.snapshot();
        guide.refresh(playlist.path(), snapshot.guideAddress);
        const auto& list = snapshot.channels;
        for (const auto& ch : list) {
            if (ch.id == id) {
                // For a reload of the menu: the channel that plays, for this run only.
                res.set_header("Set-Cookie", toStd(QStringLiteral("zavrek_kanal=%1; Path=/; "
                                                                  "SameSite=Lax; HttpOnly")
                                                       .arg(id)));
                sendHtml(res, pages::player(
                                  &ch, streamAddress(ch), publicAddress(ch.logo), id, cookieLang,
                                  full, guide.upcoming(ch, QDateTime::currentMSecsSinceEpoch(), 6),
                                  fallbackAddress(ch)));
                return;
            }
        }
        sendHtml(res, pages::player(nullptr, {}, {}, id, cookieLang, full), 404);
        return;
    }
    if (path == QLatin1String("/guide/now.json")) {
        // The menu's now/next lines; the page asks again as programmes end.
        const auto snapshot = playlist.snapshot();
        guide.refresh(playlist.path(), snapshot.guideAddress);
        QByteArray etag;
        const QByteArray json = guide.nowJson(snapshot.channels, snapshot.generation,
                                              QDateTime::currentMSecsSinceEpoch(), &etag);
        res.set_header("ETag", etag.toStdString());
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Vary", "Cookie, Accept-Language");
        if (MenuCache::matches(QByteArray::fromStdString(req.get_header_value("If-None-Match")),
                               etag)) {
            res.status = 304;
            return;
        }
        res.set_content(json.toStdString(), "application/json");
        return;
    }
    if (path == QLatin1String("/zavrek/altyazi_oku.asp")) {
        sendHtml(res, pages::ticker(announcementItems(), cookieLang, theme));
        return;
    }
    if (path == QLatin1String("/zavrek_tr_v3/duyuru_oku.asp") ||
        path == QLatin1String("/zavrek_eng_v3/duyuru_oku.asp")) {
        sendHtml(res, pages::announcements(Announcements::shownItem(
                          announcementItems(), options.announcementRotationMinutes,
                          QDateTime::currentDateTimeUtc())));
        return;
    }
    if (path == QLatin1String("/zavrek_tr_v3/renkkodu.asp") ||
        path == QLatin1String("/zavrek_eng_v3/renkkodu.asp")) {
        const QString light = param(req, "acik_renk");
        const QString dark = param(req, "koyu_renk");
        // Colours are remembered per client, in the profile all panes share; a
        // request without a valid pair (no theme selected) keeps what was there.
        if (protocol::isHexColour(light) && protocol::isHexColour(dark)) {
            res.set_header("Set-Cookie",
                           toStd(QStringLiteral("zavrek_renk=%1-%2; Path=/; "
                                                "Max-Age=31536000; SameSite=Lax; HttpOnly")
                                     .arg(light.toUpper(), dark.toUpper())));
        }
        sendHtml(res, pages::colourSaved());
        return;
    }
    if (path == QLatin1String("/reklamgoster_orta_v35.asp")) {
        sendHtml(res, pages::centre(cookieLang, theme, int(playlist.channels().size())));
        return;
    }
    if (path == QLatin1String("/reklamgoster_728_v35.asp")) {
        sendHtml(res, pages::banner(cookieLang, theme, param(req, "a").toInt()));
        return;
    }
    if (path == QLatin1String("/hakkinda.asp")) {
        sendHtml(res, pages::about(cookieLang, theme));
        return;
    }
    if (path == QLatin1String("/reklam/tavsiye.asp")) {
        RecommendationRecord record;
        record.when = QDateTime::currentDateTime();
        record.from = param(req, "from").left(32);
        record.lng = param(req, "lng").left(64);
        record.ulke = param(req, "ulke").left(64);
        record.sender = param(req, "ad").left(256);
        const auto recipients = param(req, "email").split(u';', Qt::SkipEmptyParts);
        record.recipientCount = int(recipients.size());
        {
            QMutexLocker lock(&recommendationMutex);
            recommendations << record;
            while (recommendations.size() > maxRecommendations)
                recommendations.removeFirst();
        }
        // Addresses are personal data: the log keeps only the count.
        log(QStringLiteral("recommendation request (%1, %2): %3 recipients, no mail sent")
                .arg(record.lng.left(20), record.ulke.left(20))
                .arg(record.recipientCount));
        sendHtml(res, pages::recommendation());
        return;
    }
    if (path == QLatin1String("/hata728x90.asp")) {
        sendHtml(res, pages::error(pages::ErrorPane::Banner, cookieLang));
        return;
    }
    if (path == QLatin1String("/hata_menu.asp")) {
        sendHtml(res, pages::error(pages::ErrorPane::Menu, cookieLang));
        return;
    }
    if (path == QLatin1String("/hata450x350.asp")) {
        sendHtml(res, pages::error(pages::ErrorPane::Player, cookieLang));
        return;
    }
    if (path == QLatin1String("/")) {
        sendHtml(res, pages::index(playlist.channels()));
        return;
    }
    sendHtml(res, pages::notFound(), 404);
}

bool ContentServer::Impl::isPrivateFile(const QString& canonical) const
{
    if (canonical.isEmpty())
        return false;
    for (const QString* file :
         {&options.playlistFile, &options.guideFile, &options.announcementsFile}) {
        if (!file->isEmpty() && QFileInfo(*file).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}

namespace {

// "name", "name:port", "[v6]", "[v6]:port" -> (lower-case name without brackets,
// port; 80 when none is given). Port -1 when the value is malformed.
QPair<QString, int> splitHost(const QString& value)
{
    QString host = value.trimmed().toLower();
    int port = 80;
    QString portText;
    if (host.startsWith(u'[')) {
        const auto close = host.indexOf(u']');
        if (close < 0)
            return {host, -1};
        portText = host.mid(close + 1);
        host = host.mid(1, close - 1);
        if (!portText.isEmpty() && !portText.startsWith(u':'))
            return {host, -1};
        portText = portText.mid(1);
    } else {
        const auto colon = host.lastIndexOf(u':');
        if (colon >= 0) {
            portText = host.mid(colon + 1);
            host = host.left(colon);
        }
    }
    if (!portText.isEmpty() || value.trimmed().endsWith(u':')) {
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return {host, -1};
    }
    if (host.endsWith(u'.'))
        host.chop(1);
    return {host, port};
}

bool sameAddress(const QString& name, const QString& address)
{
    const QHostAddress a(name);
    return !a.isNull() && a.isEqual(QHostAddress(address), QHostAddress::ConvertV4MappedToIPv4);
}

} // namespace

bool ContentServer::Impl::hostAllowed(const http::Request& req) const
{
    if (!req.has_header("Host"))
        return true; // HTTP/1.0 may leave it out; HTTP/1.1 without one is refused before
    const auto [host, hostPort] = splitHost(fromStd(req.get_header_value("Host")));
    if (hostPort < 0 || host.isEmpty())
        return false;
    for (const auto& [name, namePort] : publicHosts) {
        if (name == host && namePort == hostPort)
            return true;
    }
    // The address the connection came in on (the listening one, or the machine's
    // own when listening on all of them), with the port.
    const QString local = fromStd(req.localAddress);
    if (hostPort != req.localPort)
        return false;
    if (sameAddress(host, local) || sameAddress(host, options.listenAddress))
        return true;
    // On loopback, the usual names of loopback.
    if (QHostAddress(local).isLoopback())
        return host == QLatin1String("localhost") ||
               sameAddress(host, QStringLiteral("127.0.0.1")) ||
               sameAddress(host, QStringLiteral("::1"));
    return false;
}

void ContentServer::Impl::setup()
{
    for (const QString& entry : options.publicHosts) {
        for (const QString& one : entry.split(u',', Qt::SkipEmptyParts)) {
            const auto parsed = splitHost(one);
            if (parsed.second < 0 || parsed.first.isEmpty())
                log(QStringLiteral("public host %1: not NAME or NAME:PORT; ignored")
                        .arg(one.left(100)));
            else
                publicHosts << parsed;
        }
    }
    if (!options.accessLog.isEmpty())
        accessLog = std::make_unique<AccessLog>(options.accessLog, log);

    http::HttpServer::Options o;
    o.maxConnections = options.maxConnections;
    o.idleTimeoutSeconds = options.idleTimeoutSeconds;
    o.requestTimeoutSeconds = options.requestTimeoutSeconds;
    o.log = log;
    // The relay waits for a stream's host and then streams from it: a thread of
    // its own, so that it never holds up the pages.
    o.ownThread = [](const http::Request& req) {
        const auto q = req.target.find('?');
        return req.target.substr(0, q) == "/relay";
    };
    o.handler = [this](const http::Request& req, http::Response& res) {
        if (req.version != "HTTP/1.0" && !req.has_header("Host")) {
            res.status = 400;
            res.set_content("Bad request: no Host header", "text/plain");
            return;
        }
        if (!hostAllowed(req)) {
            res.status = 421;
            res.set_content("Misdirected request: this server does not answer to that name",
                            "text/plain");
            return;
        }
        if (req.method != "GET" && req.method != "HEAD") {
            sendHtml(res, pages::notFound(), 404);
            return;
        }
        handle(req, res);
    };
    if (accessLog && accessLog->isOpen()) {
        o.completed = [this](const http::Request& req, int status, uint64_t bytes) {
            accessLog->add(AccessLog::combinedLine(
                req.remoteAddress, req.method, req.target, req.version, status, bytes,
                req.get_header_value("Referer"), req.get_header_value("User-Agent")));
        };
    }
    http = std::make_unique<http::HttpServer>(std::move(o));
}

ContentServer::ContentServer(ServerOptions options) : d(std::make_unique<Impl>(std::move(options)))
{
    d->setup();
}

ContentServer::~ContentServer()
{
    stop();
}

quint16 ContentServer::bind()
{
    const quint16 port = d->http->bind(d->options.listenAddress, d->options.port);
    if (port == 0) {
        d->log(QStringLiteral("cannot listen on %1:%2")
                   .arg(d->options.listenAddress)
                   .arg(d->options.port));
        return 0;
    }
    d->port = port;
    d->playlist.loadNow(); // report playlist problems at start, not at the first click
    const QString shown = d->options.listenAddress.contains(u':')
                              ? u'[' + d->options.listenAddress + u']'
                              : d->options.listenAddress;
    d->log(QStringLiteral("listening on http://%1:%2").arg(shown).arg(port));
    return port;
}

bool ContentServer::serve()
{
    return d->http->serve();
}

void ContentServer::stop()
{
    d->stopping = true;
    d->http->stop();
}

bool ContentServer::isRunning() const
{
    return d->http->isRunning();
}

quint16 ContentServer::port() const
{
    return quint16(d->port.load());
}

ChannelList ContentServer::channels() const
{
    return d->playlist.channels();
}

QList<RecommendationRecord> ContentServer::recommendations() const
{
    QMutexLocker lock(&d->recommendationMutex);
    return d->recommendations;
}

} // namespace zavrek::server
