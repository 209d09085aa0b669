#include "routes/relayroute.h"

#include "routes/replies.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace zavrek::server::routes {

namespace {

// A user agent or referrer cannot be set by the page: such a channel always plays
// through the relay.
bool needsHeaders(const Channel& channel)
{
    return !channel.userAgent.isEmpty() || !channel.referrer.isEmpty();
}

// A reply of the relay's fetch, waited for on this thread's own event loop.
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
    const QByteArray given = reply.rawHeader("Content-Range").trimmed();
    if (contentRange.match(QString::fromLatin1(given)).hasMatch())
        res.setHeader("Content-Range", given);
    if (reply.rawHeader("Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0)
        res.setHeader("Accept-Ranges", "bytes");
}

} // namespace

QString RelayRoute::streamAddress(const Channel& channel) const
{
    if (isRemote(channel) && needsHeaders(channel))
        return m_context.relay.address(channel.id, QUrl(channel.url));
    return publicAddress(channel.url);
}

// A host of another site must allow the page's scripts to read it (CORS): hls.js,
// mpegts.js and the page's own probe read streams with scripts; many IPTV hosts
// send no such headers. The relay reads the stream for them, same-site. A stream
// the media element plays itself needs nothing, nor does one already relayed.
QString RelayRoute::fallbackAddress(const Channel& channel) const
{
    const bool scripted = channel.kind == StreamKind::Hls || channel.kind == StreamKind::Probe;
    if (!isRemote(channel) || !scripted || needsHeaders(channel))
        return {};
    return m_context.relay.address(channel.id, QUrl(channel.url));
}

void RelayRoute::serve(const http::Request& req, http::Response& res)
{
    auto refuse = [&](int status, const char* why) {
        res.status = status;
        res.setContent(why, "text/plain");
    };
    const QString id = req.param("c");
    const QString target = req.param("u");
    if (!m_context.relay.verify(id, target, req.param("s")))
        return refuse(403, "Not an address of this server");
    const std::optional<Channel> found = findChannel(m_context.playlist.channels(), id);
    if (!found)
        return refuse(404, "No such channel");
    const Channel& channel = *found;

    // A media element asks for byte ranges to seek or to read an index at a
    // file's end; one range in the plain form is passed on as asked.
    static const QRegularExpression oneRange(
        QStringLiteral("^bytes=(\\d{1,18}-\\d{0,18}|-\\d{1,18})$"));
    const QByteArray range = req.header("Range").trimmed();
    const bool passRange = oneRange.match(QString::fromLatin1(range)).hasMatch();

    auto fetch = std::make_shared<RelayFetch>();
    fetch->network = std::make_unique<QNetworkAccessManager>();
    QUrl url(target, QUrl::StrictMode);
    // Redirects are followed here, each checked like the first address.
    for (int hop = 0;; ++hop) {
        if (hop > 5)
            return refuse(502, "Too many redirects");
        const auto address = Relay::allowedAddress(channel, url);
        if (!address) {
            m_context.log(QStringLiteral("relay for %1: refused %2").arg(id, url.host().left(100)));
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
            request.setRawHeader("Range", range);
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
    res.setHeader("Cache-Control", "no-cache");
    res.setHeader("X-Content-Type-Options", "nosniff");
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
        res.setContent(m_context.relay.rewritePlaylist(QString::fromUtf8(text), url, id).toUtf8(),
                       "application/vnd.apple.mpegurl");
        return;
    }
    // Media: in the bytes the host sent, as the host said.
    if (fetch->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 206)
        res.status = 206;
    copyRangeHeaders(*fetch->reply, res);
    const std::atomic<bool>& stopping = m_context.stopping;
    res.setBlockingProvider(
        (type.isEmpty() ? QStringLiteral("application/octet-stream") : type.left(200)).toUtf8(),
        [&stopping, fetch](qint64, http::DataSink& sink) {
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
            return sink.write(data.constData(), data.size());
        });
}

} // namespace zavrek::server::routes
