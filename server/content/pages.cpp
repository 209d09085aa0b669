#include "content/pages.h"

#include "content/assets.h"
#include "content/escaping.h"
#include "content/pagetemplate.h"
#include "vocabulary/titlecodec.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace zavrek::server::pages {

using html::jsString;
using Slots = PageTemplate::Slots;

namespace {

const PageTemplate& tmpl(const char* name)
{
    return PageTemplate::named(QLatin1String(name));
}

QString text(const char* id, Language lang)
{
    return texts::text(QLatin1String(id), lang);
}

QString scriptTag(const QString& address)
{
    return tmpl("script.html").render(Language::English, {{{QStringLiteral("src"), address}}});
}

// The colours arrive validated; anything else falls back to the stock blue theme.
QString themeVars(const Theme& theme)
{
    const QString light = protocol::isHexColour(theme.light) ? theme.light : Theme{}.light;
    const QString dark = protocol::isHexColour(theme.dark) ? theme.dark : Theme{}.dark;
    // Components as well, for translucent shades: the engine predates colour mixing in CSS.
    auto rgb = [](const QString& hex) {
        return QStringLiteral("%1,%2,%3")
            .arg(hex.mid(0, 2).toInt(nullptr, 16))
            .arg(hex.mid(2, 2).toInt(nullptr, 16))
            .arg(hex.mid(4, 2).toInt(nullptr, 16));
    };
    return QStringLiteral(":root{--accent:#%1;--accent-light:#%2;--accent-rgb:%3;}")
        .arg(dark, light, rgb(dark));
}

// A page of page.html: the theme's colours, base.css and the page's own style
// sheet, then its body, written by `body` straight into the page.
QString page(const QString& title, Language lang, const char* styleSheet,
             const PageTemplate::Writer& body, const Theme& theme = Theme{},
             const QString& head = {})
{
    QString style = themeVars(theme) + u'\n';
    tmpl("base.css").render(style, lang);
    style += u'\n';
    tmpl(styleSheet).render(style, lang);
    return tmpl("page.html")
        .render(lang, {{{QStringLiteral("lang"),
                         lang == Language::Turkish ? QStringLiteral("tr") : QStringLiteral("en")},
                        {QStringLiteral("head"), head},
                        {QStringLiteral("title"), html::escape(title)},
                        {QStringLiteral("style"), style}},
                       {{QStringLiteral("body"), body}}});
}

QString page(const QString& title, Language lang, const char* styleSheet, const char* body,
             const Slots& fill, const Theme& theme = Theme{})
{
    return page(
        title, lang, styleSheet, [&](QString& out) { tmpl(body).render(out, lang, fill); }, theme);
}

QString groupLabel(const QString& group, bool radio, Language lang)
{
    if (!group.isEmpty())
        return group;
    return text(radio ? "menu.radioGroup" : "menu.televisionGroup", lang);
}

// Where the menu's script finds a channel's badge: radio, HLS or TV.
int badgeIndex(StreamKind kind, bool radio)
{
    if (radio || kind == StreamKind::Audio)
        return 0;
    return kind == StreamKind::Hls ? 1 : 2;
}

QString initials(const QString& name)
{
    QString out;
    bool wordStart = true;
    for (const QChar c : name) {
        if (c == u' ') {
            wordStart = true;
            continue;
        }
        if (wordStart && c.isLetterOrNumber()) {
            out += c.toUpper();
            if (out.size() == 2)
                break;
        }
        wordStart = false;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace

QList<int> shownNumbers(const ChannelList& channels)
{
    QList<int> out;
    out.reserve(channels.size());
    QHash<QString, int> positions;
    for (const auto& ch : channels) {
        const int position = ++positions[ch.listId];
        out << (ch.number > 0 ? ch.number : position);
    }
    return out;
}

// ---------------------------------------------------------------------------- menu

namespace {

// The menu's list as its script reads it: the user's lists, their groups and the
// channels. Written straight into the page: the list is megabytes, every copy of
// it costs (page faults alone take milliseconds).
void writeMenuData(QString& out, const ChannelList& channels, Language lang,
                   const QList<ListNote>& notes)
{
    // The user's lists in the order they first come, each list's groups in the
    // order it first names them.
    QStringList listIds;
    QStringList listNames;
    QHash<QString, int> listAt;
    struct Group
    {
        QString label;
        int list = 0;
    };
    QList<Group> groupsFound;
    QHash<QString, int> groupAt; // "list\ngroup label"
    QList<int> groupOf;
    groupOf.reserve(channels.size());
    for (const auto& ch : channels) {
        auto l = listAt.constFind(ch.listId);
        if (l == listAt.constEnd()) {
            l = listAt.insert(ch.listId, int(listIds.size()));
            listIds << ch.listId;
            listNames << ch.listName;
        }
        const QString label = groupLabel(ch.group, ch.radio, lang);
        const QString key = ch.listId + u'\n' + label;
        auto g = groupAt.constFind(key);
        if (g == groupAt.constEnd()) {
            g = groupAt.insert(key, int(groupsFound.size()));
            groupsFound.append({label, *l});
        }
        groupOf << *g;
    }
    // Shown list by list, whatever order the channels of several lists come in.
    QList<int> shownOrder(groupsFound.size());
    std::iota(shownOrder.begin(), shownOrder.end(), 0);
    std::stable_sort(shownOrder.begin(), shownOrder.end(),
                     [&](int a, int b) { return groupsFound[a].list < groupsFound[b].list; });
    QList<int> shownIndex(groupsFound.size());
    for (qsizetype i = 0; i < shownOrder.size(); ++i)
        shownIndex[shownOrder[i]] = int(i);

    out.reserve(out.size() + channels.size() * 130 + 8192);
    out += QLatin1String("{\"lists\":[");
    for (qsizetype l = 0; l < listIds.size(); ++l) {
        out += QLatin1String(l ? ",{\"id\":" : "{\"id\":");
        out += jsString(listIds[l]);
        out += QLatin1String(",\"name\":");
        out += jsString(listNames[l]);
        for (const ListNote& note : notes) {
            if (note.listId != listIds[l] || note.lastError.isEmpty())
                continue;
            out += QLatin1String(",\"updated\":");
            out += QString::number(note.updated.isValid() ? note.updated.toMSecsSinceEpoch() : 0);
            out += QLatin1String(",\"error\":");
            out += jsString(note.lastError.in(lang == Language::Turkish));
        }
        out += u'}';
    }
    out += QLatin1String("],\"groups\":[");
    for (qsizetype i = 0; i < shownOrder.size(); ++i) {
        const Group& g = groupsFound[shownOrder[i]];
        out += QLatin1String(i ? ",[" : "[");
        out += jsString(g.label);
        out += u',';
        out += QString::number(g.list);
        out += u']';
    }
    // Each channel: [title, group, number, badge, logo, name]. The id and the name
    // come from the title; the name is sent only where the title's reads
    // otherwise (a category word or "?id" in it).
    out += QLatin1String("],\"channels\":[");
    const QList<int> numbers = shownNumbers(channels);
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const Channel& ch = channels[i];
        const QString channelTitle = zavrek::protocol::channelTitle(ch.id, ch.name);
        const bool plainTitle = protocol::titleShowsName(ch.id, ch.name, channelTitle);
        out += QLatin1String(i ? ",[" : "[");
        out += jsString(channelTitle);
        out += u',';
        out += QString::number(shownIndex[groupOf[i]]);
        out += u',';
        out += QString::number(numbers[i]);
        out += u',';
        out += QString::number(badgeIndex(ch.kind, ch.radio));
        if (!ch.logo.isEmpty() || !plainTitle) {
            out += u',';
            out += jsString(ch.logo);
        }
        if (!plainTitle) {
            out += u',';
            out += jsString(ch.name);
        }
        out += u']';
    }
    out += QLatin1String("]}");
}

} // namespace

QString menu(const ChannelList& channels, Language lang, const Theme& theme,
             const QString& currentChannelId, const QList<ListNote>& notes)
{
    // The first title is the program's current selection when the page knows it (a
    // reload after a theme change), so the selection stays and the stream plays
    // on; else a category word, which the program takes as a selection that leaves
    // the now-playing name alone.
    QString title = QStringLiteral("TV");
    for (const auto& ch : channels) {
        if (!currentChannelId.isEmpty() && ch.id == currentChannelId)
            title = zavrek::protocol::channelTitle(ch.id, ch.name);
    }
    const Slots body{{{QStringLiteral("count"), text("menu.count", lang).arg(channels.size())},
                      {QStringLiteral("empty"),
                       channels.isEmpty() ? tmpl("menu-empty.html").render(lang) : QString()},
                      {QStringLiteral("script"), assets::address(QStringLiteral("menu.js"))}},
                     {{QStringLiteral("data"),
                       [&](QString& out) { writeMenuData(out, channels, lang, notes); }}}};
    // The rows are drawn by the page's script, only those near the screen, all
    // of one height: tens of thousands of channels cost what a screenful does.
    return page(
        title, lang, "menu.css", [&](QString& out) { tmpl("menu.html").render(out, lang, body); },
        theme,
        // Tells the program that this page answers its channel switching requests.
        tmpl("menu-head.html").render(lang));
}

// -------------------------------------------------------------------------- player

QString player(const Channel* channel, const QString& streamUrl, const QString& logoUrl,
               const QString& requestedId, Language lang, bool fullScreen,
               const QList<Programme>& programmes, const QString& relayUrl,
               const QString& convertConfig)
{
    if (!channel) {
        // The id is the requester's: it may hold "%1", so it goes in last.
        const QString why =
            requestedId.isEmpty()
                ? text("player.pickOne", lang)
                : text("player.noSuchChannel", lang).arg(html::escape(requestedId.left(64)));
        return page(QStringLiteral("Zavrek"), lang, "player.css", "player-missing.html",
                    {{{QStringLiteral("why"), why}}});
    }

    // The radio card for every radio, an HLS one too; the media element plays behind it.
    const bool audio = channel->radio || channel->kind == StreamKind::Audio;
    const bool hls = channel->kind == StreamKind::Hls;
    const bool probe = channel->kind == StreamKind::Probe;
    const QString name = html::escape(channel->name);
    const QString media =
        audio ? tmpl("player-audio.html")
                    .render(lang,
                            {{{QStringLiteral("logo"),
                               logoUrl.isEmpty() ? html::escape(initials(channel->name))
                                                 : tmpl("player-logo.html")
                                                       .render(lang, {{{QStringLiteral("src"),
                                                                        html::escape(logoUrl)}}})},
                              {QStringLiteral("name"), name}}})
              : tmpl("player-video.html").render(lang, {{{QStringLiteral("name"), name}}});

    QStringList shows;
    for (const auto& p : programmes)
        shows << QStringLiteral("[%1,%2,%3]").arg(p.start).arg(p.stop).arg(jsString(p.title));

    QString vendor;
    if (hls || probe)
        vendor += scriptTag(QStringLiteral("/vendor/hls.min.js"));
    if (probe)
        vendor += scriptTag(QStringLiteral("/vendor/mpegts.js"));
    // Before the player's own script, which asks it what to do with a stream the
    // engine cannot decode.
    const QString convert =
        convertConfig.isEmpty()
            ? QString()
            : tmpl("player-convert.html")
                  .render(lang, {{{QStringLiteral("config"), convertConfig},
                                  {QStringLiteral("script"),
                                   assets::address(QStringLiteral("player-convert.js"))}}});
    return page(
        QStringLiteral("Zavrek - ") + channel->name, lang, "player.css", "player.html",
        {{{QStringLiteral("class"), (audio ? QStringLiteral("audio ") : QStringLiteral("video ")) +
                                        (fullScreen ? QStringLiteral("full") : QString())},
          {QStringLiteral("media"), media},
          {QStringLiteral("name"), name},
          {QStringLiteral("vendor"), vendor},
          {QStringLiteral("convert"), convert},
          {QStringLiteral("url"), jsString(streamUrl)},
          {QStringLiteral("kind"), jsString(hls     ? QStringLiteral("hls")
                                            : probe ? QStringLiteral("probe")
                                            : audio ? QStringLiteral("audio")
                                                    : QStringLiteral("video"))},
          {QStringLiteral("guide"), shows.join(u',')},
          {QStringLiteral("relay"), jsString(relayUrl)},
          {QStringLiteral("tracksScript"), assets::address(QStringLiteral("player-tracks.js"))},
          {QStringLiteral("playerScript"), assets::address(QStringLiteral("player.js"))}}});
}

// -------------------------------------------------------------------------- ticker

QString ticker(const QList<Announcements::Item>& items, Language lang, const Theme& theme)
{
    QList<Announcements::Item> messages = items;
    if (messages.isEmpty()) {
        messages << Announcements::Item{text("ticker.welcome", lang), QString()};
        messages << Announcements::Item{text("ticker.colours", lang), QString()};
    }
    // The messages as a JSON array of [status text] arrays, read by the script.
    QStringList list;
    for (const auto& m : messages)
        list << u'[' + jsString(protocol::tickerStatus(m.text, m.link)) + u']';
    // The program types the message over this strip; the page keeps it for a reader
    // as well, out of sight, and says how to hold it.
    return page(protocol::tickerColourTitle(protocol::isHexColour(theme.light) ? theme.light
                                                                               : Theme{}.light),
                lang, "ticker.css", "ticker.html",
                {{{QStringLiteral("messages"), list.join(u',')},
                  {QStringLiteral("script"), assets::address(QStringLiteral("ticker.js"))}}},
                theme);
}

// ------------------------------------------------------------------- announcements

QString announcements(const QList<Announcements::Item>& items)
{
    // No blank or line break around the items: the program splits the body as it
    // stands.
    return tmpl("announcements.html")
        .render(Language::Turkish, {{{QStringLiteral("items"), Announcements::body(items)}}});
}

QString colourSaved()
{
    return tmpl("colour-saved.html").render(Language::Turkish);
}

QString recommendation()
{
    // The program waits for an empty title and an empty status text.
    return tmpl("recommendation.html")
        .render(Language::Turkish,
                {{{QStringLiteral("script"), assets::address(QStringLiteral("blank.js"))}}});
}

// --------------------------------------------------------------- house promotions

QString banner(Language lang, const Theme& theme, int variant)
{
    const QList<QPair<const char*, const char*>> promos = {
        {"banner.oneWindow", "banner.oneWindowMore"},
        {"banner.fullScreen", "banner.fullScreenMore"},
        {"banner.announcements", "banner.announcementsMore"},
    };
    const int first = ((variant % promos.size()) + promos.size()) % promos.size();
    QString slides;
    QString dots;
    for (int i = 0; i < promos.size(); ++i) {
        tmpl("banner-slide.html")
            .render(slides, lang,
                    {{{QStringLiteral("on"), i == first ? QStringLiteral(" on") : QString()},
                      {QStringLiteral("number"), QString::number(i + 1)},
                      {QStringLiteral("count"), QString::number(promos.size())},
                      {QStringLiteral("title"), html::escape(text(promos[i].first, lang))},
                      {QStringLiteral("text"), html::escape(text(promos[i].second, lang))}}});
        tmpl(i == first ? "banner-dot-on.html" : "banner-dot.html").render(dots, lang);
    }
    return page(QStringLiteral("Zavrek"), lang, "banner.css", "banner.html",
                {{{QStringLiteral("first"), QString::number(first)},
                  {QStringLiteral("slides"), slides},
                  {QStringLiteral("dots"), dots},
                  {QStringLiteral("script"), assets::address(QStringLiteral("banner.js"))}}},
                theme);
}

QString centre(Language lang, const Theme& theme, int channelCount, bool listHint)
{
    return page(QStringLiteral("Zavrek"), lang, "centre.css", "centre.html",
                {{{QStringLiteral("ready"), text("centre.ready", lang).arg(channelCount)},
                  {QStringLiteral("ownList"),
                   listHint ? tmpl("centre-own-list.html").render(lang) : QString()}}},
                theme);
}

QString about(Language lang, const Theme& theme)
{
    return page(
        QStringLiteral("Zavrek"), lang, "about.css", "about.html",
        {{{QStringLiteral("version"), html::escape(QStringLiteral(ZAVREK_SERVER_VERSION))}}},
        theme);
}

// --------------------------------------------------------------------------- errors

QString error(ErrorPane pane, Language lang)
{
    switch (pane) {
    case ErrorPane::Banner:
        return page(QStringLiteral("Zavrek"), lang, "error.css", "error-banner.html", {});
    case ErrorPane::Menu:
        // In the menu pane the title is a selection; a category word changes nothing.
        return page(QStringLiteral("TV"), lang, "error.css", "error-menu.html",
                    {{{QStringLiteral("retry"),
                       lang == Language::Turkish ? QStringLiteral("/zavrek_tr_v3/menu4.asp")
                                                 : QStringLiteral("/zavrek_eng_v3/menu4.asp")}}});
    case ErrorPane::Player:
        break;
    }
    return page(QStringLiteral("Zavrek"), lang, "error.css", "error-player.html", {});
}

QString notFound()
{
    return tmpl("not-found.html").render(Language::English);
}

QString index(const ChannelList& channels)
{
    const PageTemplate& link = tmpl("index-link.html");
    QString links;
    const QStringList paths = {"/zavrek_tr_v3/menu4.asp",
                               "/zavrek_eng_v3/menu4.asp",
                               "/reklamgoster_orta_v35.asp?a=1",
                               "/reklamgoster_728_v35.asp?zavrekreklam=1&a=1",
                               "/zavrek/altyazi_oku.asp?a=1",
                               "/zavrek_tr_v3/duyuru_oku.asp",
                               "/hakkinda.asp"};
    for (const auto& p : paths) {
        link.render(links, Language::Turkish,
                    {{{QStringLiteral("href"), html::escape(p)},
                      {QStringLiteral("name"), html::escape(p)}}});
    }
    for (const auto& ch : channels) {
        link.render(links, Language::Turkish,
                    {{{QStringLiteral("href"),
                       QStringLiteral("/wmp_player2.asp?url=") + html::escape(ch.id)},
                      {QStringLiteral("name"), html::escape(ch.name)}}});
    }
    return page(QStringLiteral("Zavrek"), Language::Turkish, "index.css", "index.html",
                {{{QStringLiteral("links"), links}}});
}

} // namespace zavrek::server::pages
