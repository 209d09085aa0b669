#include "routes/convertroute.h"

#include "vocabulary/titlecodec.h"
#include "convert/conversion.h"
#include "relay/relay.h"
#include "routes/replies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <memory>

namespace zavrek::server::routes {

namespace {

using convert::Conversion;
using Status = convert::ConversionRegistry::Status;

Status statusOf(const Conversion& c)
{
    const QString codec = c.plan().hardestCodec();
    switch (c.state()) {
    case Conversion::State::Starting:
        return {QStringLiteral("starting"), codec, false};
    case Conversion::State::Running:
        return {QStringLiteral("running"), codec, false};
    case Conversion::State::Dropped:
        return {QStringLiteral("dropped"), codec, false};
    case Conversion::State::HelperEnded:
        return {QStringLiteral("ended"), codec, false};
    case Conversion::State::Changed:
        return {QStringLiteral("changed"), codec, false};
    case Conversion::State::Unusable:
        return {QStringLiteral("unusable"), codec, true};
    case Conversion::State::TooSlow:
        return {QStringLiteral("slow"), codec, true};
    }
    return {};
}

// One viewer's conversion and its place among the server's: both go when the
// viewer does, on the thread that served it.
struct Session
{
    Session(convert::ConversionRegistry& r, QString t) : registry(r), token(std::move(t)) {}
    Q_DISABLE_COPY_MOVE(Session)

    convert::ConversionRegistry& registry;
    QString token;
    std::unique_ptr<Conversion> conversion;

    ~Session()
    {
        Status last = conversion ? statusOf(*conversion) : Status{};
        if (!conversion || !conversion->isOver())
            last = {QStringLiteral("left"), last.codec, false};
        conversion.reset(); // the helpers end before the place is given back
        registry.finish(token, last);
    }
};

} // namespace

QString ConvertRoute::pageConfig(const Channel& channel, Language lang) const
{
    if (channel.radio || (channel.kind != StreamKind::Hls && channel.kind != StreamKind::Probe))
        return {};
    const bool tr = lang == Language::Turkish;
    const auto t = [tr](const char* turkish, const char* english) {
        return QString::fromUtf8(tr ? turkish : english);
    };
    QJsonObject texts{
        {QStringLiteral("converting"), t("Yayın dönüştürülüyor…", "Converting the stream…")},
        {QStringLiteral("slow"),
         t("%s biçimindeki bu yayın bu bilgisayarda yeterince hızlı dönüştürülemiyor.",
           "This channel uses %s, and this computer cannot convert it fast enough.")},
        {QStringLiteral("slowTitle"),
         t("Bu bilgisayar için fazla ağır", "Too heavy for this computer")},
        {QStringLiteral("unusable"), t("Yayında oynatılabilecek görüntü ya da ses yok.",
                                       "The stream has no picture or sound that can be played.")},
        {QStringLiteral("busy"),
         t("Sunucu şu anda daha fazla yayını dönüştüremiyor. Biraz sonra yeniden deneyin.",
           "The server cannot convert more streams right now. Try again in a while.")},
        {QStringLiteral("external"), t("Harici oynatıcıda aç", "Open in an external player")},
        {QStringLiteral("noExternal"),
         t("Yüklü bir harici oynatıcı (mpv, VLC, Celluloid) bulunamadı.",
           "No external player (mpv, VLC, Celluloid) is installed.")},
    };
    QJsonObject config{
        {QStringLiteral("convert"),
         m_context.relay.address(channel.id, QUrl(channel.url), QStringLiteral("/convert"))},
        {QStringLiteral("texts"), texts},
    };
    // An external player is offered the provider's own address, never a local file.
    const QUrl address(channel.url);
    const QString scheme = address.scheme().toLower();
    if (isRemote(channel) &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        config.insert(QStringLiteral("external"), channel.url);
        config.insert(QStringLiteral("userAgent"), channel.userAgent);
        config.insert(QStringLiteral("referrer"), channel.referrer);
    }
    // Written into a JSON block of the page: nothing in it may end the block.
    return QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))
        .replace(QLatin1String("<"), QLatin1String("\\u003c"));
}

void ConvertRoute::status(const http::Request& req, http::Response& res)
{
    const QString token = req.param("k");
    const auto s = convert::ConversionRegistry::isToken(token) ? m_context.conversions.status(token)
                                                               : std::nullopt;
    QJsonObject answer{{QStringLiteral("state"), s ? s->state : QStringLiteral("unknown")},
                       {QStringLiteral("codec"), s ? s->codec : QString()},
                       {QStringLiteral("final"), s && s->final}};
    res.status = 200;
    res.setHeader("Cache-Control", "no-store");
    res.setContent(QJsonDocument(answer).toJson(QJsonDocument::Compact), "application/json");
}

void ConvertRoute::stop(const http::Request& req, http::Response& res)
{
    const QString token = req.param("k");
    if (convert::ConversionRegistry::isToken(token))
        m_context.conversions.requestStop(token);
    res.status = 204;
    res.setHeader("Cache-Control", "no-store");
}

void ConvertRoute::serve(const http::Request& req, http::Response& res)
{
    auto refuse = [&](int status, const char* why) {
        res.status = status;
        res.setContent(why, "text/plain");
    };
    const QString id = req.param("c");
    const QString target = req.param("u");
    const QString token = req.param("k");
    if (!m_context.relay.verify(id, target, req.param("s")))
        return refuse(403, "Not an address of this server");
    if (!convert::ConversionRegistry::isToken(token))
        return refuse(400, "No conversion token");
    const std::optional<Channel> found = findChannel(m_context.playlist.channels(), id);
    if (!found)
        return refuse(404, "No such channel");
    const Channel& channel = *found;
    // A file of the data folder is read through this very server.
    QString source = target;
    if (!isRemote(channel)) {
        source = m_context.ownAddress(
            req, publicAddress(QUrl::fromPercentEncoding(target.toUtf8())), channel.id);
    }
    if (req.method == "HEAD") {
        res.status = 200;
        res.setContent({}, "video/mp2t");
        return;
    }
    if (!m_context.conversions.begin(token)) {
        m_context.log(QStringLiteral("conversion for %1 refused: %2 running, the limit")
                          .arg(id)
                          .arg(m_context.conversions.running()));
        return refuse(503, "Too many conversions at once");
    }
    auto session = std::make_shared<Session>(m_context.conversions, token);
    const std::atomic<bool>& stopping = m_context.stopping;
    const auto limits = m_context.settings.conversion;
    const auto log = m_context.log;
    res.setHeader("Cache-Control", "no-store");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setBlockingProvider("video/mp2t", [session, source, channel, limits, log,
                                           &stopping](qint64, http::DataSink& sink) {
        if (stopping.load() || session->registry.stopRequested(session->token))
            return false;
        // Made here, on the thread that serves the viewer to the end: its
        // helpers are children of this thread.
        if (!session->conversion)
            session->conversion = std::make_unique<Conversion>(
                source, channel.userAgent, channel.referrer, limits,
                // Redirects are checked as the relay's are.
                [channel](const QUrl& to) {
                    return Relay::allowedAddress(channel, to).has_value();
                });
        Conversion& c = *session->conversion;
        const bool wasRunning = c.state() == Conversion::State::Running;
        const QByteArray out = c.step(250);
        session->registry.update(session->token, statusOf(c));
        if (!wasRunning && c.state() == Conversion::State::Running) {
            const auto& plan = c.plan();
            log(QStringLiteral("conversion for %1: video %2, audio %3")
                    .arg(channel.id,
                         plan.video == convert::ConversionPlan::Step::Convert
                             ? codecName(plan.videoStream.codec) + QStringLiteral(" to H.264")
                         : plan.video == convert::ConversionPlan::Step::Copy
                             ? QStringLiteral("kept")
                             : QStringLiteral("none"),
                         plan.audio == convert::ConversionPlan::Step::Convert
                             ? codecName(plan.audioStream.codec) + QStringLiteral(" to AAC")
                         : plan.audio == convert::ConversionPlan::Step::Copy
                             ? QStringLiteral("kept")
                             : QStringLiteral("none")));
        }
        if (!out.isEmpty() && !sink.write(out.constData(), out.size()))
            return false;
        if (c.isOver()) {
            log(QStringLiteral("conversion for %1 ended: %2").arg(channel.id, c.why()));
            sink.done();
        }
        return true;
    });
}

} // namespace zavrek::server::routes
