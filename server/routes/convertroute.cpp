/*
 * Converts a channel live for one viewer at a time and lets the viewer's page poll or stop that
 * conversion by token. serve checks the signature, token and channel, reserves a place in the
 * shared registry, then gives the transport a blocking provider. That provider makes the
 * Conversion on its own thread when first called, steps it, writes the output and publishes its
 * status to the registry after each step. A Session shared by the provider gives the place back
 * with a last status when it is destroyed. status reads what the registry holds for a token, and
 * stop asks the registry to end it, which the provider checks before every step.
 */
#include "routes/convertroute.h"

#include "content/texts.h"
#include "convert/conversion.h"
#include "convert/helperlock.h"
#include "relay/relay.h"
#include "routes/relayroute.h"
#include "routes/replies.h"
#include "vocabulary/titlecodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <memory>
#include <mutex>

namespace zavrek::server::routes {

namespace {

using convert::Conversion;
using Status = convert::ConversionRegistry::Status;

// Gives the page a state name, the plan's hardest codec and a final flag; only Unusable and
// TooSlow are marked final, and a value outside the switch yields an empty status.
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

    // A viewer gone before the conversion was over, or before it was made at all, is recorded as
    // "left", keeping the codec when one was known.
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
    // Radio channels and kinds other than Hls and Probe get an empty config.
    if (channel.radio || (channel.kind != StreamKind::Hls && channel.kind != StreamKind::Probe))
        return {};
    // The page's script names them without the table's "convert." in front.
    QJsonObject shown;
    for (const char* name :
         {"converting", "slow", "slowTitle", "unusable", "busy", "external", "noExternal"})
        shown.insert(QLatin1String(name), texts::text(QLatin1String("convert.") + name, lang));
    QJsonObject config{
        {QStringLiteral("convert"),
         m_context.relay.channelAddress(channel.id, QStringLiteral("/convert"))},
        {QStringLiteral("texts"), shown},
    };
    // An external player is offered the address the page plays, never a
    // provider's that holds a password (then the relay's) nor a local file.
    if (isRemote(channel) && isWebAddress(channel.url))
        config.insert(QStringLiteral("external"), RelayRoute::mustRelay(channel)
                                                      ? m_context.relay.channelAddress(channel.id)
                                                      : channel.url);
    // Written into a JSON block of the page: nothing in it may end the block.
    return QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))
        .replace(QLatin1String("<"), QLatin1String("\\u003c"));
}

void ConvertRoute::status(const http::Request& req, http::Response& res)
{
    const QString token = req.param("k");
    // A value that is not token-shaped is never looked up; malformed or unknown tokens answer
    // "unknown", an empty codec and final false, still with status 200.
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
    // Answers 204 whether or not the token was valid or known.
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
    const QString token = req.param("k");
    // Signed for this route: an address of the relay opens nothing here.
    if (!m_context.relay.verify(QStringLiteral("/convert"), id, req.param("s")))
        return refuse(403, "Not an address of this server");
    // Checked after the signature, so a correctly signed address without a token gets 400 rather
    // than 403.
    if (!convert::ConversionRegistry::isToken(token))
        return refuse(400, "No conversion token");
    const std::optional<Channel> found = findChannel(m_context.playlist.channels(), id);
    if (!found)
        return refuse(404, "No such channel");
    // What is read: the channel's own address, which the server looks up; a file
    // of the data folder through this very server, with a pass for that channel.
    Channel source = *found;
    // A local file is read back through this server's own file route, with a pass when the gate is
    // locked; a remote channel must have a web address.
    if (!isRemote(source)) {
        source.url = m_context.ownAddress(req, publicAddress(source.url), source.id);
    } else if (!isWebAddress(source.url)) {
        return refuse(403, "Only web addresses are converted");
    }
    // HEAD answers the stream's type without reserving a place or starting helpers.
    if (req.method == "HEAD") {
        res.status = 200;
        res.setContent({}, "video/mp2t");
        return;
    }
    // begin reserves a place for the token; on refusal the log records how many were running at
    // that moment.
    if (!m_context.conversions.begin(token)) {
        m_context.log(QStringLiteral("conversion for %1 refused: %2 running, the limit")
                          .arg(id)
                          .arg(m_context.conversions.running()));
        return refuse(503, "Too many conversions at once");
    }
    // Shared with the provider, so the conversion and the registry place live as long as any copy
    // of the provider holds it.
    auto session = std::make_shared<Session>(m_context.conversions, token);
    // Captured by reference so the provider sees the stop flag change while it runs.
    const std::atomic<bool>& stopping = m_context.stopping;
    const auto limits = m_context.settings.conversion;
    const auto log = m_context.log;
    // The helper lock is checked once per process: only the first conversion logs when it is
    // unavailable.
    static std::once_flag lockNoted;
    std::call_once(lockNoted, [&log] {
        const auto& lock = convert::HelperLock::system();
        if (!lock.available())
            log(QStringLiteral("conversion helpers run without their lock: %1").arg(lock.why()));
    });
    res.setHeader("Cache-Control", "no-store");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Content-Security-Policy", "sandbox");
    const Channel channel = *found;
    res.setBlockingProvider("video/mp2t", [session, source, channel, limits, log,
                                           &stopping](qint64, http::DataSink& sink) {
        // Returning false ends the reply; a stop request for this token, or the server stopping,
        // ends it before the next step.
        if (stopping.load() || session->registry.stopRequested(session->token))
            return false;
        // Made here, on the thread that serves the viewer to the end: its
        // helpers are children of this thread.
        if (!session->conversion)
            session->conversion = std::make_unique<Conversion>(source, limits);
        Conversion& c = *session->conversion;
        // Remembered so the plan is logged only on the step where the state first becomes Running.
        const bool wasRunning = c.state() == Conversion::State::Running;
        const QByteArray out = c.step(250);
        // Published after every step, so a status poll sees the latest state, final ones included.
        session->registry.update(session->token, statusOf(c));
        if (!wasRunning && c.state() == Conversion::State::Running) {
            const auto& plan = c.plan();
            // For each of video and audio: "CODEC to H.264" or "CODEC to AAC" when converted,
            // "kept" when copied, "none" otherwise.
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
        // Empty output writes nothing; a refused write ends the reply with false.
        if (!out.isEmpty() && !sink.write(out.constData(), out.size()))
            return false;
        // When the conversion is over, its reason is logged and the sink marked done, and true is
        // still returned.
        if (c.isOver()) {
            log(QStringLiteral("conversion for %1 ended: %2").arg(channel.id, c.why()));
            sink.done();
        }
        return true;
    });
}

} // namespace zavrek::server::routes
