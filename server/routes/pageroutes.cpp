/*
 * Answers the fixed addresses the client program asks for: its menus, player, information panes,
 * error panes and the guide's JSON. table maps each address to a handler, most made by wrapping a
 * function from request to HTML; the rest bind member methods. Menu, player and guide answers read
 * a snapshot of the playlist, and player and guideNow refresh the guide for that snapshot first.
 * Language, colours and the playing channel pass between panes as cookies set here. Recommendation
 * requests are only recorded, in a bounded list guarded by a mutex and read through
 * recommendations().
 */
#include "routes/pageroutes.h"

#include "routes/replies.h"
#include "vocabulary/titlecodec.h"

#include <QSet>

namespace zavrek::server::routes {

namespace {

// Once more records than this are held, the oldest are dropped.
constexpr int maxRecommendations = 100;

} // namespace

PageRoutes::PageRoutes(Context& context, const RelayRoute& relay, const ConvertRoute& convert)
    : m_context(context), m_relay(relay), m_convert(convert)
{
}

QHash<QString, Handler> PageRoutes::table()
{
    Context& c = m_context;
    // Turns a function from request to HTML into a Handler that sends the page with sendHtml's
    // default status.
    const auto page = [](auto makePage) {
        return [makePage](const http::Request& req, http::Response& res) {
            sendHtml(res, makePage(req));
        };
    };
    // A handler for the given error pane, in the request's language.
    const auto errorPane = [page](pages::ErrorPane pane) {
        return page(
            [pane](const http::Request& req) { return pages::error(pane, pageLanguage(req)); });
    };
    // The ticker and the announcement page read the announcements file on every request, through
    // the Context's logging that reports each problem once.
    const Handler tickerPage = page([&c](const http::Request& req) {
        return pages::ticker(c.announcementItems(), pageLanguage(req), themeFromCookie(req));
    });
    const Handler announcementPage = page([&c](const http::Request&) {
        // The item shown is chosen from the rotation minutes and the current UTC time.
        return pages::announcements(Announcements::shownItem(c.announcementItems(),
                                                             c.settings.announcementRotationMinutes,
                                                             QDateTime::currentDateTimeUtc()));
    });
    using namespace std::placeholders;
    // One handler serves both language folders; the cookie it sets has Path=/, so either folder's
    // request sets the same cookie.
    const Handler colourPage = std::bind(&PageRoutes::colour, this, _1, _2);
    return {
        {QStringLiteral("/zavrek_tr_v3/menu4.asp"),
         std::bind(&PageRoutes::menu, this, _1, _2, Language::Turkish)},
        {QStringLiteral("/zavrek_eng_v3/menu4.asp"),
         std::bind(&PageRoutes::menu, this, _1, _2, Language::English)},
        {QStringLiteral("/wmp_player2.asp"), std::bind(&PageRoutes::player, this, _1, _2, false)},
        {QStringLiteral("/video/player_full.asp"),
         std::bind(&PageRoutes::player, this, _1, _2, true)},
        {QStringLiteral("/guide/now.json"), std::bind(&PageRoutes::guideNow, this, _1, _2)},
        {QStringLiteral("/zavrek/altyazi_oku.asp"), tickerPage},
        {QStringLiteral("/zavrek_tr_v3/duyuru_oku.asp"), announcementPage},
        {QStringLiteral("/zavrek_eng_v3/duyuru_oku.asp"), announcementPage},
        {QStringLiteral("/zavrek_tr_v3/renkkodu.asp"), colourPage},
        {QStringLiteral("/zavrek_eng_v3/renkkodu.asp"), colourPage},
        {QStringLiteral("/reklamgoster_orta_v35.asp"), page([&c](const http::Request& req) {
             const ChannelList channels = c.playlist.channels();
             // The samples show while the user has no list: their channels name none.
             const bool samples = channels.isEmpty() || channels.first().listId.isEmpty();
             return pages::centre(pageLanguage(req), themeFromCookie(req), int(channels.size()),
                                  c.settings.offerOwnLists && samples);
         })},
        {QStringLiteral("/reklamgoster_728_v35.asp"), page([](const http::Request& req) {
             // A missing or non-numeric "a" parameter becomes 0.
             return pages::banner(pageLanguage(req), themeFromCookie(req), req.param("a").toInt());
         })},
        {QStringLiteral("/hakkinda.asp"), page([](const http::Request& req) {
             return pages::about(pageLanguage(req), themeFromCookie(req));
         })},
        {QStringLiteral("/reklam/tavsiye.asp"),
         std::bind(&PageRoutes::recommendation, this, _1, _2)},
        {QStringLiteral("/hata728x90.asp"), errorPane(pages::ErrorPane::Banner)},
        {QStringLiteral("/hata_menu.asp"), errorPane(pages::ErrorPane::Menu)},
        {QStringLiteral("/hata450x350.asp"), errorPane(pages::ErrorPane::Player)},
        {QStringLiteral("/"),
         page([&c](const http::Request&) { return pages::index(c.playlist.channels()); })},
    };
}

void PageRoutes::menu(const http::Request& req, http::Response& res, Language folder)
{
    // The program loads the menu from its language's folder once, at start, and
    // reloads it after a theme change from the Turkish folder with "?id=" and a
    // token. The reload keeps the language the user had and starts with the
    // title of the channel that plays, so the selection and the stream stay.
    const bool reload = req.hasParam("id");
    // Without "id" the folder's language is used and stored for a year; with it, the language
    // comes from the request and the current channel from the cookie the player set.
    Language lang = folder;
    QString current;
    if (reload) {
        lang = pageLanguage(req);
        current = protocol::channelIdFromVideoId(req.cookie("zavrek_kanal"));
    } else {
        // Remembered for the panes whose addresses carry no language.
        res.setHeader("Set-Cookie",
                      lang == Language::Turkish
                          ? "zavrek_dil=tr; Path=/; Max-Age=31536000; SameSite=Lax; HttpOnly"
                          : "zavrek_dil=en; Path=/; Max-Age=31536000; SameSite=Lax; HttpOnly");
    }
    // The cache answers from the snapshot, language, theme, current channel and If-None-Match;
    // sendKept sends what it returns.
    sendKept(res,
             m_context.menuCache.answer(m_context.playlist.snapshot(), lang, themeFromCookie(req),
                                        current, req.header("If-None-Match")));
}

void PageRoutes::player(const http::Request& req, http::Response& res, bool fullScreen)
{
    // The full-screen player names its channel by video_id; the small one carries it in the raw
    // query, which channelIdFromPlayerQuery parses.
    const QString id = fullScreen
                           ? protocol::channelIdFromVideoId(req.param("video_id"))
                           : protocol::channelIdFromPlayerQuery(QString::fromUtf8(req.rawQuery()));
    const Language lang = pageLanguage(req);
    const auto snapshot = m_context.playlist.snapshot();
    // Refreshed before the upcoming entries are read, so they come from the guide for this
    // snapshot's guide address.
    m_context.guide.refresh(m_context.playlist.path(), snapshot.guideAddress);
    const std::optional<Channel> found = findChannel(snapshot.channels, id);
    // An unknown id still gets the player page, with no channel, and status 404.
    if (!found) {
        sendHtml(res, pages::player(nullptr, {}, {}, id, lang, fullScreen), 404);
        return;
    }
    const Channel& ch = *found;
    // For a reload of the menu: the channel that plays, for this run only.
    res.setHeader(
        "Set-Cookie",
        QStringLiteral("zavrek_kanal=%1; Path=/; SameSite=Lax; HttpOnly").arg(id).toUtf8());
    // The page gets the relay's stream and fallback addresses, the public logo address, the next
    // six guide entries from now and the conversion config, which is empty for channels that never
    // convert.
    sendHtml(res, pages::player(
                      &ch, m_relay.streamAddress(ch), publicAddress(ch.logo), id, lang, fullScreen,
                      m_context.guide.upcoming(ch, QDateTime::currentMSecsSinceEpoch(), 6),
                      m_relay.fallbackAddress(ch), m_convert.pageConfig(ch, lang)));
}

void PageRoutes::guideNow(const http::Request& req, http::Response& res)
{
    // The menu's now/next lines; the page asks again as programmes end.
    const auto snapshot = m_context.playlist.snapshot();
    m_context.guide.refresh(m_context.playlist.path(), snapshot.guideAddress);
    // With "ids", only the listed channels are answered, in playlist order, without an ETag; for
    // example "ids=a,,b,a" yields channels a and b, since empty names are skipped and the set
    // drops repeats.
    if (req.hasParam("ids")) {
        // The channels in view of a long list: a few hundred at most.
        const QStringList wanted = req.param("ids").split(u',', Qt::SkipEmptyParts).mid(0, 500);
        const QSet<QString> ids(wanted.cbegin(), wanted.cend());
        ChannelList some;
        for (const auto& ch : snapshot.channels) {
            if (ids.contains(ch.id))
                some << ch;
        }
        res.setHeader("Cache-Control", "no-cache");
        res.setContent(m_context.guide.nowJsonFor(some, QDateTime::currentMSecsSinceEpoch()),
                       "application/json");
        return;
    }
    // The whole list is answered with an ETag the guide computes from the snapshot's generation
    // and the current time.
    QByteArray etag;
    const QByteArray json = m_context.guide.nowJson(snapshot.channels, snapshot.generation,
                                                    QDateTime::currentMSecsSinceEpoch(), &etag);
    sendTagged(req, res, etag, json, "application/json", {{"Vary", "Cookie, Accept-Language"}});
}

void PageRoutes::colour(const http::Request& req, http::Response& res)
{
    const QString light = req.param("acik_renk");
    const QString dark = req.param("koyu_renk");
    // Colours are remembered per client, in the profile all panes share; a
    // request without a valid pair (no theme selected) keeps what was there.
    if (protocol::isHexColour(light) && protocol::isHexColour(dark)) {
        // Stored upper-cased: acik_renk=ff00aa and koyu_renk=003366 give
        // "zavrek_renk=FF00AA-003366".
        res.setHeader("Set-Cookie", QStringLiteral("zavrek_renk=%1-%2; Path=/; "
                                                   "Max-Age=31536000; SameSite=Lax; HttpOnly")
                                        .arg(light.toUpper(), dark.toUpper())
                                        .toUtf8());
    }
    // The confirmation page is sent whether or not the pair was valid.
    sendHtml(res, pages::colourSaved());
}

void PageRoutes::recommendation(const http::Request& req, http::Response& res)
{
    RecommendationRecord record;
    record.when = QDateTime::currentDateTime();
    // Each field is cut to a fixed length before it is kept.
    record.from = req.param("from").left(32);
    record.language = req.param("lng").left(64);
    record.country = req.param("ulke").left(64);
    record.sender = req.param("ad").left(256);
    // Recipients are split on ';' with empty parts skipped, so "a;;b;" counts 2.
    const auto recipients = req.param("email").split(u';', Qt::SkipEmptyParts);
    record.recipientCount = int(recipients.size());
    {
        QMutexLocker lock(&m_recommendationMutex);
        m_recommendations << record;
        // Trimmed from the front, so the newest 100 records remain.
        while (m_recommendations.size() > maxRecommendations)
            m_recommendations.removeFirst();
    }
    // Addresses are personal data: the log keeps only the count.
    m_context.log(QStringLiteral("recommendation request (%1, %2): %3 recipients, no mail sent")
                      .arg(record.language.left(20), record.country.left(20))
                      .arg(record.recipientCount));
    // The reply is the same confirmation page for any input.
    sendHtml(res, pages::recommendation());
}

QList<RecommendationRecord> PageRoutes::recommendations() const
{
    // A copy is taken under the lock, so callers never see the list change.
    QMutexLocker lock(&m_recommendationMutex);
    return m_recommendations;
}

} // namespace zavrek::server::routes
