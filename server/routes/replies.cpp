/*
 * Shared pieces of the routes' answers: how HTML, kept and validated answers are sent with their
 * headers, which language and colours a request's cookies pick, and how a playlist's channel and
 * its address are looked up. Pages go through sendHtml or sendKept, which both add the same page
 * policy; scripts and JSON go through sendTagged.
 */
#include "routes/replies.h"

#include "vocabulary/titlecodec.h"

#include <QUrl>

namespace zavrek::server::routes {

namespace {

// Every page is a top-level page of one of the program's panes; none is ever
// shown in a frame, so no other page may frame one (clickjacking).
constexpr char contentSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src * data: blob:; media-src * data: blob:; connect-src *; worker-src 'self' blob:; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

// Every HTML answer carries the same policy, and no-referrer keeps the browser from sending a
// page's address on to the hosts it loads from.
void setPageHeaders(http::Response& res)
{
    res.setHeader("Content-Security-Policy", contentSecurityPolicy);
    res.setHeader("Referrer-Policy", "no-referrer");
}

} // namespace

void sendHtml(http::Response& res, const QString& html, int status)
{
    res.status = status;
    res.setHeader("Cache-Control", "no-store");
    setPageHeaders(res);
    res.setContent(html.toUtf8(), "text/html; charset=utf-8");
}

void sendKept(http::Response& res, const MenuCache::Answer& page)
{
    res.status = page.status;
    res.setHeader("Cache-Control", "no-cache");
    res.setHeader("ETag", page.etag);
    res.setHeader("Vary", "Cookie, Accept-Language");
    setPageHeaders(res);
    // Any status but 200, such as 304, goes out with its headers and validator only, without the
    // kept body.
    if (page.status != 200)
        return;
    res.setContent(page.body(), "text/html; charset=utf-8");
}

void sendTagged(const http::Request& req, http::Response& res, const QByteArray& etag,
                const QByteArray& body, const QByteArray& type, const http::Fields& extra)
{
    res.setHeader("ETag", etag);
    res.setHeader("Cache-Control", "no-cache");
    res.headers += extra;
    // The extra headers are added before this check, so a 304 carries them as well.
    if (MenuCache::matches(req.header("If-None-Match"), etag)) {
        res.status = 304;
        return;
    }
    res.setContent(body, type);
}

Language pageLanguage(const http::Request& req)
{
    const QString remembered = req.cookie("zavrek_dil");
    // Only "en" and "tr" count; any other cookie value falls through to Accept-Language.
    if (remembered == QLatin1String("en"))
        return Language::English;
    if (remembered == QLatin1String("tr"))
        return Language::Turkish;
    // Only the start of the whole header is checked: "tr-TR,en" gives Turkish, "en-US,tr" gives
    // English.
    const QString first = QString::fromUtf8(req.header("Accept-Language")).trimmed().toLower();
    return first.startsWith(QLatin1String("tr")) ? Language::Turkish : Language::English;
}

Theme themeFromCookie(const http::Request& req)
{
    Theme theme;
    const auto parts = req.cookie("zavrek_renk").split(u'-');
    // "ffffff-000000" gives light FFFFFF and dark 000000; any other shape keeps the Theme's
    // defaults.
    if (parts.size() == 2 && protocol::isHexColour(parts[0]) && protocol::isHexColour(parts[1])) {
        theme.light = parts[0].toUpper();
        theme.dark = parts[1].toUpper();
    }
    return theme;
}

QString publicAddress(const QString& url)
{
    // An address with a scheme passes unchanged and an empty one stays empty; "news/a b.m3u8"
    // becomes "/data/news/a%20b.m3u8", its slashes kept.
    if (url.isEmpty() || url.contains(QLatin1String("://")))
        return url;
    return QStringLiteral("/data/") + QString::fromUtf8(QUrl::toPercentEncoding(url, "/"));
}

std::optional<Channel> findChannel(const ChannelList& channels, const QString& id)
{
    // A linear search that returns a copy of the first match.
    for (const Channel& ch : channels) {
        if (ch.id == id)
            return ch;
    }
    return std::nullopt;
}

bool isRemote(const Channel& channel)
{
    return channel.url.contains(QLatin1String("://"));
}

} // namespace zavrek::server::routes
