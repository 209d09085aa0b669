#include "routes/relayroute.h"

#include "relay/guardedfetch.h"
#include "routes/replies.h"
#include "vocabulary/redact.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace zavrek::server::routes {

namespace {

// The host's word on byte ranges, for the media element: whether it takes them
// and which bytes an answer holds. Only well-formed values are passed on.
void copyRangeHeaders(const QNetworkReply& reply, http::Response& res)
{
    static const QRegularExpression contentRange(
        QStringLiteral("^bytes (\\d{1,18}-\\d{1,18}|\\*)/(\\d{1,18}|\\*)$"));
    const QByteArray given = reply.rawHeader("Content-Range").trimmed();
    if (contentRange.match(QString::fromLatin1(given)).hasMatch())
        res.setHeader("Content-Range", given);
    if (reply.rawHeader("Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0)
        res.setHeader("Accept-Ranges", "bytes");
}

} // namespace

bool RelayRoute::mustRelay(const Channel& channel)
{
    if (!isRemote(channel))
        return false;
    // A user agent or referrer cannot be set by the page.
    if (!channel.userAgent.isEmpty() || !channel.referrer.isEmpty())
        return true;
    // An address that holds a secret (a panel's user name and password, a token)
    // never reaches a page, a script or the engine: the relay names the channel
    // instead. Secrets are what the logs mask, by one definition.
    return redactSecrets(channel.url) != channel.url || !QUrl(channel.url).userInfo().isEmpty();
}

QString RelayRoute::streamAddress(const Channel& channel) const
{
    if (mustRelay(channel))
        return m_context.relay.channelAddress(channel.id);
    return publicAddress(channel.url);
}

// A host of another site must allow the page's scripts to read it (CORS): hls.js,
// mpegts.js and the page's own probe read streams with scripts; many IPTV hosts
// send no such headers. The relay reads the stream for them, same-site. A stream
// the media element plays itself needs nothing, nor does one already relayed.
QString RelayRoute::fallbackAddress(const Channel& channel) const
{
    const bool scripted = channel.kind == StreamKind::Hls || channel.kind == StreamKind::Probe;
    if (!isRemote(channel) || !scripted || mustRelay(channel))
        return {};
    return m_context.relay.channelAddress(channel.id);
}

QByteArray RelayRoute::answerType(const QString& given, const QUrl& target)
{
    const QString type = given.section(u';', 0, 0).trimmed().toLower();
    static const QStringList playlists = {
        QStringLiteral("application/vnd.apple.mpegurl"), QStringLiteral("application/x-mpegurl"),
        QStringLiteral("audio/mpegurl"), QStringLiteral("audio/x-mpegurl"),
        QStringLiteral("application/dash+xml")};
    static const QRegularExpression media(
        QStringLiteral("^(video|audio)/[a-z0-9][a-z0-9.+-]{0,60}$"));
    if (playlists.contains(type) || media.match(type).hasMatch())
        return type.toLatin1();
    // A host that does not know the type of its endless ".ts" streams: the page
    // would take the address's name at its word, which the relay's address hides.
    const bool unknown = type.isEmpty() || type == QLatin1String("application/octet-stream") ||
                         type == QLatin1String("binary/octet-stream");
    if (unknown && target.path().endsWith(QLatin1String(".ts"), Qt::CaseInsensitive))
        return "video/mp2t";
    return "application/octet-stream";
}

void RelayRoute::serve(const http::Request& req, http::Response& res)
{
    auto refuse = [&](int status, const char* why) {
        res.status = status;
        res.setContent(why, "text/plain");
    };
    // Whatever it answers is the provider's, not this server's: no script of it
    // runs on this origin.
    res.setHeader("Content-Security-Policy", "sandbox");
    res.setHeader("X-Content-Type-Options", "nosniff");
    const QString id = req.param("c");
    std::optional<QUrl> target;
    if (req.hasParam("h")) {
        target = m_context.relay.openHandle(id, req.param("h"));
        if (!target)
            return refuse(403, "Not an address of this server");
    } else if (!m_context.relay.verify(QStringLiteral("/relay"), id, req.param("s"))) {
        return refuse(403, "Not an address of this server");
    }
    const std::optional<Channel> found = findChannel(m_context.playlist.channels(), id);
    if (!found)
        return refuse(404, "No such channel");
    const Channel& channel = *found;
    if (!target) {
        if (!isRemote(channel))
            return refuse(403, "Not an address of this server");
        target = QUrl(channel.url, QUrl::StrictMode);
    }

    // A media element asks for byte ranges to seek or to read an index at a
    // file's end; one range in the plain form is passed on as asked.
    static const QRegularExpression oneRange(
        QStringLiteral("^bytes=(\\d{1,18}-\\d{0,18}|-\\d{1,18})$"));
    const QByteArray range = req.header("Range").trimmed();
    const bool passRange = oneRange.match(QString::fromLatin1(range)).hasMatch();

    // Made and read on this request's thread; ended with the answer.
    struct Held
    {
        QNetworkAccessManager network;
        std::unique_ptr<GuardedFetch> fetch;
    };
    auto held = std::make_shared<Held>();
    held->fetch = std::make_unique<GuardedFetch>(held->network, channel, *target,
                                                 passRange ? range : QByteArray());
    GuardedFetch& fetch = *held->fetch;
    if (!fetch.waitForAnswer(15000))
        return refuse(504, "The stream's host does not answer");
    if (fetch.outcome() == GuardedFetch::Outcome::Refused) {
        m_context.log(QStringLiteral("relay for %1: %2").arg(id, fetch.error()));
        return refuse(403, "Address not allowed");
    }
    if (fetch.outcome() != GuardedFetch::Outcome::Answered)
        return refuse(502, "Upstream error");
    QNetworkReply* reply = fetch.reply();
    const int status = fetch.status();
    if (status == 416)
        copyRangeHeaders(*reply, res);
    if (status < 200 || status >= 300)
        return refuse(status >= 400 && status < 600 ? status : 502, "Upstream error");

    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QUrl url = fetch.url();
    res.status = 200;
    res.setHeader("Cache-Control", "no-cache");
    if (type.contains(QLatin1String("mpegurl"), Qt::CaseInsensitive) ||
        url.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive)) {
        // A playlist: whole, then every address in it through the relay as well.
        QByteArray text;
        while (!reply->isFinished() && text.size() < 4 * 1024 * 1024) {
            if (!fetch.waitForBytes(15000))
                return refuse(504, "The stream's host stopped answering");
            text += reply->readAll();
        }
        text += reply->readAll();
        // Against the address by name: the fetch itself may have gone to a number.
        res.setContent(m_context.relay.rewritePlaylist(QString::fromUtf8(text), url, id).toUtf8(),
                       "application/vnd.apple.mpegurl");
        return;
    }
    // Media: in the bytes the host sent, of a media type or none the page runs.
    if (status == 206)
        res.status = 206;
    copyRangeHeaders(*reply, res);
    const std::atomic<bool>& stopping = m_context.stopping;
    res.setBlockingProvider(answerType(type, url), [&stopping, held](qint64, http::DataSink& sink) {
        if (stopping.load())
            return false;
        GuardedFetch& fetch = *held->fetch;
        QNetworkReply* reply = fetch.reply();
        if (reply->bytesAvailable() == 0) {
            if (reply->isFinished()) {
                sink.done();
                return true;
            }
            if (!fetch.waitForBytes(15000))
                return false;
            if (reply->bytesAvailable() == 0) {
                if (reply->isFinished())
                    sink.done();
                return reply->isFinished();
            }
        }
        const QByteArray data = reply->read(64 * 1024);
        return sink.write(data.constData(), data.size());
    });
}

} // namespace zavrek::server::routes
