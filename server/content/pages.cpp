#include "content/pages.h"

#include "content/assets.h"
#include "content/escaping.h"
#include "vocabulary/titlecodec.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <numeric>

namespace zavrek::server::pages {

using html::jsString;

namespace {

QString tr(Language lang, const char* turkish, const char* english)
{
    return QString::fromUtf8(lang == Language::Turkish ? turkish : english);
}

QString langCode(Language lang)
{
    return lang == Language::Turkish ? QStringLiteral("tr") : QStringLiteral("en");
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

const char* baseCss = R"CSS(
*{box-sizing:border-box;margin:0;padding:0}
html,body{height:100%;overflow:hidden}
body{background:#10131a;color:#e8ecf3;font:13px/1.35 "DejaVu Sans","Segoe UI",Arial,sans-serif;
 -webkit-font-smoothing:antialiased;user-select:none}
button{font:inherit;color:inherit;background:none;border:0;cursor:pointer;text-align:left}
@media (prefers-reduced-motion:reduce){*,*::before,*::after{animation:none!important;transition:none!important}}
)CSS";

QString page(const QString& title, Language lang, const QString& css, const QString& body,
             const Theme& theme = Theme{})
{
    return QStringLiteral("<!DOCTYPE html><html lang=\"%1\"><head><meta charset=\"utf-8\">"
                          "<title>%2</title><style>%3%4%5</style></head>%6</html>")
        .arg(langCode(lang), html::escape(title), themeVars(theme), QString::fromUtf8(baseCss), css,
             body);
}

QString groupLabel(const QString& group, bool radio, Language lang)
{
    if (!group.isEmpty())
        return group;
    return radio ? tr(lang, "Radyo", "Radio") : tr(lang, "Televizyon", "Television");
}

QString kindBadge(StreamKind kind, bool radio, Language lang)
{
    if (radio)
        return tr(lang, "RADYO", "RADIO");
    switch (kind) {
    case StreamKind::Hls:
        return QStringLiteral("HLS");
    case StreamKind::Audio:
        return tr(lang, "RADYO", "RADIO");
    case StreamKind::Video:
    case StreamKind::Probe:
        return QStringLiteral("TV");
    }
    return {};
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

QString menu(const ChannelList& channels, Language lang, const Theme& theme,
             const QString& currentChannelId, const QList<ListNote>& notes)
{
    // The rows are drawn by the page's script, only those near the screen, all
    // of one height: tens of thousands of channels cost what a screenful does.
    const char* css = R"CSS(
body{display:flex;flex-direction:column;background:linear-gradient(180deg,#141924,#0e1117)}
header{flex:none;padding:0 8px 8px;background:rgba(255,255,255,.03);border-bottom:1px solid rgba(255,255,255,.07)}
.top{display:flex;align-items:center;justify-content:space-between;height:34px;padding:0 4px}
.brand{display:flex;align-items:center;gap:8px;font-weight:700;letter-spacing:.3px;font-size:14px}
.mark{width:18px;height:18px;border-radius:5px;background:linear-gradient(135deg,var(--accent-light),var(--accent));
 position:relative;box-shadow:0 0 10px -2px var(--accent)}
.mark:after{content:"";position:absolute;left:7px;top:5px;border-left:6px solid #fff;
 border-top:4px solid transparent;border-bottom:4px solid transparent}
.count-all{color:#a3adbf;font-size:11px}
.find{position:relative}
.find:before{content:"";position:absolute;left:10px;top:8px;width:8px;height:8px;border:2px solid #8a94a6;border-radius:50%}
.find:after{content:"";position:absolute;left:20px;top:19px;width:5px;height:2px;background:#8a94a6;transform:rotate(45deg)}
#q{width:100%;height:30px;padding:0 10px 0 30px;border-radius:15px;border:1px solid rgba(255,255,255,.1);
 background:rgba(0,0,0,.25);color:#e8ecf3;font:inherit;outline:none;user-select:text}
#q:focus{border-color:var(--accent-light);box-shadow:0 0 0 2px var(--accent-light)}
#q::placeholder{color:#8f99ab}
main{flex:1;overflow-y:auto;padding:4px 6px 10px}
main::-webkit-scrollbar{width:6px}
main::-webkit-scrollbar-thumb{background:rgba(255,255,255,.15);border-radius:3px}
#rows{position:relative}
#rows>*{position:absolute;left:0;right:0}
.section{height:30px;padding:8px 8px 0;font-size:12px;font-weight:800;color:#e8ecf3;white-space:nowrap;
 overflow:hidden;text-overflow:ellipsis;border-bottom:1px solid rgba(255,255,255,.1)}
.lnote{margin-left:8px;font-size:10.5px;font-weight:400;color:#f0c27a}
.ghead{height:32px;padding-top:2px;font-size:11px}
.group-head{display:flex;align-items:center;gap:8px;width:100%;height:30px;padding:0 8px;border-radius:7px;
 color:var(--accent-light);font-weight:700;text-transform:uppercase;letter-spacing:.8px;outline:none}
.group-head:hover{background:rgba(255,255,255,.05)}
.chev{width:0;height:0;border-left:4px solid transparent;border-right:4px solid transparent;
 border-top:5px solid currentColor;transition:transform .15s}
.ghead.closed .chev{transform:rotate(-90deg)}
.glabel{white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.gcount{margin-left:auto;color:#a3adbf;font-weight:600}
.ghead.mine .group-head{color:#f5c542}
.row{height:40px}
.ch{display:flex;align-items:center;gap:9px;width:100%;height:38px;padding:4px 30px 4px 6px;margin:1px 0;
 border-radius:8px;transition:background .12s;outline:none}
.ch:hover{background:rgba(255,255,255,.07)}
.ch:focus-visible,.group-head:focus-visible{background:rgba(255,255,255,.1);
 box-shadow:inset 0 0 0 2px var(--accent-light)}
.ch.active{background:linear-gradient(90deg,rgba(var(--accent-rgb),.45),rgba(255,255,255,.03));
 box-shadow:inset 3px 0 0 var(--accent-light)}
.ch.active:focus-visible{box-shadow:inset 3px 0 0 var(--accent-light),inset 0 0 0 2px var(--accent-light)}
.no{flex:none;min-width:22px;color:#a3adbf;font-size:10.5px;font-weight:700;text-align:right}
.logo{flex:none;width:30px;height:30px;border-radius:7px;overflow:hidden;display:grid;place-items:center;
 background:#232a38;font-size:11px;font-weight:700;color:#cfd6e4;position:relative}
.logo img{position:absolute;left:0;top:0;width:30px;height:30px;object-fit:cover;opacity:0}
.logo img.ok{opacity:1;background:#232a38}
.text{flex:1;min-width:0;display:flex;flex-direction:column}
.name,.now{white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.name{font-size:13px}
.now{font-size:10.5px;color:#a9b3c6}
.ch.active .now{color:#e8ecf3}
.badge{flex:none;font-size:9px;font-weight:700;letter-spacing:.5px;padding:2px 5px;border-radius:4px;
 color:#e0e5ee;background:rgba(255,255,255,.08)}
.ch.active .badge{background:#e8ecf3;color:#10131a}
.star{position:absolute;right:4px;top:50%;width:24px;height:24px;margin-top:-12px;border-radius:6px;
 display:grid;place-items:center;color:#8a94a6;font-size:15px;opacity:0;text-align:center}
.star:after{content:"\2606"}
.row:hover .star,.ch:focus-visible+.star,.star:focus-visible{opacity:1}
.star:hover{color:#f5c542;background:rgba(255,255,255,.06)}
.row.fav .star{opacity:1;color:#f5c542}
.row.fav .star:after{content:"\2605"}
.note{padding:40px 16px;text-align:center;color:#a3adbf}
.note[hidden]{display:none}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
)CSS";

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

    // The first title is the program's current selection when the page knows it (a
    // reload after a theme change), so the selection stays and the stream plays
    // on; else a category word, which the program takes as a selection that leaves
    // the now-playing name alone.
    QString title = QStringLiteral("TV");
    for (const auto& ch : channels) {
        if (!currentChannelId.isEmpty() && ch.id == currentChannelId)
            title = zavrek::protocol::channelTitle(ch.id, ch.name);
    }
    QString out = page(title, lang, QString::fromUtf8(css), {}, theme);
    out.chop(7); // "</html>"
    // Tells the program that this page answers its channel switching requests.
    out.insert(out.indexOf(QLatin1String("<title>")),
               QLatin1String("<meta name=\"zavrek-channels\" content=\"1\">"));
    // Written straight into the page: the list is megabytes, every copy of it
    // costs (page faults alone take milliseconds).
    out.reserve(out.size() + channels.size() * 130 + 8192);
    out += QStringLiteral("<body><header><div class=\"top\"><div class=\"brand\"><span "
                          "class=\"mark\"></span>Zavrek</div><div class=\"count-all\">%1</div>"
                          "</div><div class=\"find\" role=\"search\"><input id=\"q\" "
                          "type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
                          "placeholder=\"%2\" aria-label=\"%3\" aria-controls=\"list\"></div>"
                          "</header><main id=\"list\" aria-label=\"%4\"><div id=\"rows\"></div>")
               .arg(tr(lang, "%1 kanal", "%1 channels").arg(channels.size()),
                    tr(lang, "Kanal ara…  ( / )", "Find a channel…  ( / )"),
                    tr(lang, "Kanal ara (/ veya Ctrl+F)", "Find a channel (/ or Ctrl+F)"),
                    tr(lang, "Kanallar", "Channels"));
    out += QStringLiteral("<div class=\"note\" id=\"noresult\" hidden>%1</div>")
               .arg(tr(lang, "Aramaya uyan kanal yok.", "No channel matches."));
    if (channels.isEmpty())
        out += QStringLiteral("<div class=\"note\">%1</div>")
                   .arg(tr(lang, "Kanal listesi şu anda boş.", "The channel list is empty."));
    out += QStringLiteral("</main><div id=\"status\" class=\"sr\" role=\"status\" "
                          "aria-live=\"polite\"></div>");

    QString config =
        QStringLiteral("{\"guide\":%1,\"texts\":{\"star\":%2,\"favourites\":%3,\"recent\":%4,"
                       "\"found\":%5,\"none\":%6,\"badges\":[%7,\"HLS\",\"TV\"]}}")
            .arg(jsString(QStringLiteral("/guide/now.json")),
                 jsString(tr(lang, "Favorilere ekle / çıkar (F)",
                             "Add to / remove from favourites (F)")),
                 jsString(tr(lang, "★ Favoriler", "★ Favourites")),
                 jsString(tr(lang, "Son izlenenler", "Recently played")),
                 jsString(tr(lang, "%n kanal bulundu", "%n channels found")),
                 jsString(tr(lang, "Aramaya uyan kanal yok.", "No channel matches.")),
                 jsString(kindBadge(StreamKind::Video, true, lang)));
    // A list whose last fetch failed is shown from its last good copy: its
    // heading says how old that copy is. The page counts the age itself, so a
    // kept page never tells a stale one.
    const QString staleTexts =
        QStringLiteral(",\"stale\":{\"minutes\":%1,\"hours\":%2,\"never\":%3,\"failed\":%4}")
            .arg(jsString(tr(lang, "%n dakika önce güncellendi", "updated %n minutes ago")),
                 jsString(tr(lang, "%n saat önce güncellendi", "updated %n hours ago")),
                 jsString(tr(lang, "henüz güncellenmedi", "not updated yet")),
                 jsString(tr(lang, "son deneme başarısız: %1", "the last try failed: %1")));
    config.insert(config.size() - 2, staleTexts);
    out += QStringLiteral("<script type=\"application/json\" id=\"menu-config\">") + config +
           QStringLiteral("</script><script type=\"application/json\" id=\"menu-data\">"
                          "{\"lists\":[");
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
            out += jsString(note.lastError);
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
    out += QStringLiteral("]}</script><script src=\"%1\"></script></body></html>")
               .arg(assets::address(QStringLiteral("menu.js")));
    return out;
}

// -------------------------------------------------------------------------- player

QString player(const Channel* channel, const QString& streamUrl, const QString& logoUrl,
               const QString& requestedId, Language lang, bool fullScreen,
               const QList<Programme>& programmes, const QString& relayUrl,
               const QString& convertConfig)
{
    const char* css = R"CSS(
body{background:#000}
#stage{position:relative;width:100%;height:100%;overflow:hidden;background:#000}
video{width:100%;height:100%;object-fit:contain;background:#000;display:block}
.radio{position:absolute;inset:0;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:14px;
 background:radial-gradient(circle at 50% 35%,#24304a 0,#10131a 70%)}
.radio .logo{width:96px;height:96px;border-radius:22px;overflow:hidden;display:grid;place-items:center;
 background:linear-gradient(135deg,#3b4a6b,#1b2233);font-size:32px;font-weight:700;color:#e8ecf3;
 box-shadow:0 10px 40px -10px rgba(0,0,0,.8)}
.radio .logo img{width:100%;height:100%;object-fit:cover}
.radio .title{font-size:18px;font-weight:700;max-width:90%;text-align:center;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.bars{display:flex;gap:4px;align-items:flex-end;height:36px}
.bars i{width:6px;height:4px;border-radius:3px;background:#7fa7ff;opacity:.35}
body.on .bars i{opacity:1;height:18px;animation:bar 1.1s infinite ease-in-out;animation-play-state:paused}
body.on:hover .bars i{animation-play-state:running}
.bars i:nth-child(2){animation-delay:.15s}.bars i:nth-child(3){animation-delay:.3s}
.bars i:nth-child(4){animation-delay:.45s}.bars i:nth-child(5){animation-delay:.6s}
.bars i:nth-child(6){animation-delay:.75s}.bars i:nth-child(7){animation-delay:.9s}
@keyframes bar{0%,100%{height:4px}50%{height:36px}}
.caption{position:absolute;left:10px;top:10px;display:flex;align-items:center;gap:8px;padding:4px 10px 4px 8px;
 border-radius:14px;background:rgba(0,0,0,.55);font-size:12px;font-weight:600;max-width:80%;
 white-space:nowrap;overflow:hidden;text-overflow:ellipsis;transition:opacity .6s}
body.on.video .caption{opacity:0}
body.on.video #stage:hover .caption{opacity:1}
.prog{font-weight:400;color:#c3cad8;overflow:hidden;text-overflow:ellipsis}
.prog:empty{display:none}
.live{width:8px;height:8px;border-radius:50%;background:#ff4d4f;box-shadow:0 0 8px #ff4d4f;flex:none}
#msg{position:absolute;inset:0;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:8px;
 text-align:center;padding:24px;background:rgba(8,10,14,.82)}
#msg.hidden{display:none}
#msg .t{font-size:16px;font-weight:700}
#msg .s{font-size:12px;color:#aab3c5;max-width:360px}
.spin{width:28px;height:28px;border-radius:50%;border:3px solid rgba(255,255,255,.15);border-top-color:#fff;
 animation:spin 1s linear infinite}
#msg.fail .spin{display:none}
@keyframes spin{to{transform:rotate(360deg)}}
#unmute{position:absolute;right:30px;bottom:64px;padding:6px 12px;border-radius:14px;background:rgba(0,0,0,.7);
 font-size:12px;display:none}
#buffering{position:absolute;right:32px;top:12px;display:none;align-items:center;gap:8px;padding:5px 10px;
 border-radius:14px;background:rgba(0,0,0,.6);font-size:12px}
#buffering .spin{width:16px;height:16px;border-width:2px}
body.buffering #buffering{display:flex}
/* The frames cut 20 px off the right of the pane and about 16 px off the bottom. */
#bar{position:absolute;left:0;right:20px;bottom:16px;display:flex;align-items:center;gap:10px;padding:8px 12px;
 background:linear-gradient(0deg,rgba(0,0,0,.75),rgba(0,0,0,0));opacity:0;transition:opacity .3s}
#stage:hover #bar,body.audio #bar,body:focus-within #bar,body.paused #bar{opacity:1}
#bar button{width:28px;height:28px;border-radius:50%;display:grid;place-items:center;background:rgba(255,255,255,.12);
 font-size:13px;text-align:center}
#bar button:hover{background:rgba(255,255,255,.25)}
#volume{width:90px;accent-color:#7fa7ff}
#livebadge{display:none;margin-left:auto;padding:2px 7px;border-radius:4px;background:#c62828;color:#fff;font-size:10px;
 font-weight:800;letter-spacing:1px}
body.onair #livebadge{display:block}
body.full .caption{font-size:16px;left:20px;top:20px}
body.full #msg .t{font-size:24px}
)CSS";

    if (!channel) {
        const QString body =
            QStringLiteral(
                "<body><div id=\"stage\" role=\"main\"><div id=\"msg\" class=\"fail\" "
                "role=\"alert\"><div class=\"t\">%1</div><div class=\"s\">%2</div></div></div>"
                "</body>")
                .arg(tr(lang, "Kanal bulunamadı", "Channel not found"),
                     requestedId.isEmpty()
                         ? tr(lang, "Menüden bir kanal seçin.", "Pick a channel in the menu.")
                         : tr(lang, "“%1” adlı kanal listede yok. Menüden yeniden seçin.",
                              "There is no channel “%1”. Pick one in the menu again.")
                               .arg(html::escape(requestedId.left(64))));
        return page(QStringLiteral("Zavrek"), lang, QString::fromUtf8(css), body);
    }

    // The radio card for every radio, an HLS one too; the media element plays behind it.
    const bool audio = channel->radio || channel->kind == StreamKind::Audio;
    const bool hls = channel->kind == StreamKind::Hls;
    const bool probe = channel->kind == StreamKind::Probe;
    QString media;
    if (audio) {
        const QString logo =
            logoUrl.isEmpty()
                ? html::escape(initials(channel->name))
                : QStringLiteral("<img alt=\"\" src=\"%1\">").arg(html::escape(logoUrl));
        media = QStringLiteral("<div class=\"radio\"><div class=\"logo\">%1</div>"
                               "<div class=\"title\">%2</div><div class=\"bars\" "
                               "aria-hidden=\"true\"><i></i><i></i><i>"
                               "</i><i></i><i></i><i></i><i></i></div></div>"
                               "<audio id=\"media\" preload=\"auto\" aria-label=\"%2\"></audio>")
                    .arg(logo, html::escape(channel->name));
    } else {
        media = QStringLiteral("<video id=\"media\" playsinline preload=\"auto\" "
                               "aria-label=\"%1\"></video>")
                    .arg(html::escape(channel->name));
    }

    QStringList shows;
    for (const auto& p : programmes)
        shows << QStringLiteral("[%1,%2,%3]").arg(p.start).arg(p.stop).arg(jsString(p.title));
    const QString guide = shows.join(u',');
    const QString config =
        QStringLiteral("{\"url\":%1,\"kind\":%2,\"texts\":{\"loading\":%3,\"failed\":%4,"
                       "\"retry\":%5,\"unsupported\":%6,\"unsupportedWhy\":%7,\"buffering\":%8},"
                       "\"guide\":[%9],")
            .arg(jsString(streamUrl),
                 jsString(hls     ? QStringLiteral("hls")
                          : probe ? QStringLiteral("probe")
                          : audio ? QStringLiteral("audio")
                                  : QStringLiteral("video")),
                 jsString(tr(lang, "Yayın açılıyor…", "Opening the stream…")),
                 jsString(tr(lang, "Yayına şu anda ulaşılamıyor", "The stream cannot be reached")),
                 jsString(tr(lang, "%s saniye sonra yeniden denenecek (deneme %n).",
                             "Trying again in %s seconds (attempt %n).")),
                 jsString(tr(lang, "Biçim desteklenmiyor", "Format not supported")),
                 jsString(tr(lang, "Bu yayının biçimi bu oynatıcıda açılamıyor.",
                             "This stream's format cannot be played here.")),
                 jsString(tr(lang, "Arabelleğe alınıyor…", "Buffering…")), guide) +
        // Appended, not a further place marker: the texts above may hold "%1".
        QStringLiteral("\"relay\":") + jsString(relayUrl) + u'}';

    const QString script =
        QStringLiteral("<script type=\"application/json\" id=\"player-config\">%1</script>"
                       "<script src=\"%3\"></script><script src=\"%2\"></script>")
            .arg(config, assets::address(QStringLiteral("player.js")),
                 assets::address(QStringLiteral("player-tracks.js")));
    // Before the player's own script, which asks it what to do with a stream the
    // engine cannot decode.
    const QString convertScript =
        convertConfig.isEmpty()
            ? QString()
            : QStringLiteral("<script type=\"application/json\" id=\"convert-config\">") +
                  convertConfig + QStringLiteral("</script><script src=\"") +
                  assets::address(QStringLiteral("player-convert.js")) +
                  QStringLiteral("\"></script>");

    const QString bar =
        QStringLiteral(
            "<div id=\"bar\" role=\"toolbar\" aria-label=\"%6\"><button id=\"playpause\" "
            "type=\"button\" title=\"%1\" aria-label=\"%1\">\u275A\u275A</button>"
            "<button id=\"mute\" type=\"button\" title=\"%2\" aria-label=\"%2\">"
            "\u266A</button><input id=\"volume\" type=\"range\" min=\"0\" max=\"1\" "
            "step=\"0.05\" value=\"1\" title=\"%3\" aria-label=\"%3\"><span "
            "id=\"livebadge\">%4</span></div><div id=\"buffering\" role=\"status\" "
            "aria-live=\"polite\"><div class=\"spin\" aria-hidden=\"true\"></div><span>%5"
            "</span></div>")
            .arg(tr(lang, "Oynat / duraklat (Boşluk)", "Play / pause (Space)"),
                 tr(lang, "Sessiz / sesli (M)", "Mute (M)"),
                 tr(lang, "Ses düzeyi (Yukarı / Aşağı)", "Volume (Up / Down)"),
                 tr(lang, "CANLI", "LIVE"), tr(lang, "Arabelleğe alınıyor…", "Buffering…"),
                 tr(lang, "Oynatıcı denetimleri", "Player controls"));
    // One multi-argument arg() call: a name holding "%1" stays as it is.
    const QString body =
        QStringLiteral("<body class=\"%1\"><div id=\"stage\" role=\"main\">%2<div "
                       "class=\"caption\" role=\"status\" aria-live=\"polite\" "
                       "aria-atomic=\"true\"><span class=\"live\" aria-hidden=\"true\"></span>"
                       "<span>%3</span><span id=\"programme\" class=\"prog\"></span></div>%7<div "
                       "id=\"msg\" role=\"status\" aria-live=\"polite\"><div class=\"spin\" "
                       "aria-hidden=\"true\"></div><div class=\"t\"></div><div class=\"s\">"
                       "</div></div>"
                       "<button id=\"unmute\" type=\"button\">%4</button></div>%5%6</body>")
            .arg(QStringLiteral("%1 %2").arg(audio ? QStringLiteral("audio")
                                                   : QStringLiteral("video"),
                                             fullScreen ? QStringLiteral("full") : QString()),
                 media, html::escape(channel->name),
                 tr(lang, "Sesi açmak için tıklayın", "Click for sound"),
                 hls     ? QStringLiteral("<script src=\"/vendor/hls.min.js\"></script>")
                 : probe ? QStringLiteral("<script src=\"/vendor/hls.min.js\"></script>"
                                          "<script src=\"/vendor/mpegts.js\"></script>")
                         : QString(),
                 convertScript + script, bar);
    return page(QStringLiteral("Zavrek - ") + channel->name, lang, QString::fromUtf8(css), body);
}

// -------------------------------------------------------------------------- ticker

QString ticker(const QList<Announcements::Item>& items, Language lang, const Theme& theme)
{
    const char* css = R"CSS(
body{background:#0d1016;height:20px;margin:0;overflow:hidden}
.unseen{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
)CSS";
    QList<Announcements::Item> messages = items;
    if (messages.isEmpty()) {
        messages << Announcements::Item{
            tr(lang, "Zavrek Media Center'a hoş geldiniz! Menüden bir kanal seçin.",
               "Welcome to Zavrek Media Center! Pick a channel in the menu."),
            QString()};
        messages << Announcements::Item{
            tr(lang, "Renk temasını pencerenin üstündeki oklarla değiştirebilirsiniz.",
               "Change the colour theme with the arrows at the top of the window."),
            QString()};
    }
    QString list;
    for (const auto& m : messages) {
        list += QStringLiteral("[%1],").arg(jsString(protocol::tickerStatus(m.text, m.link)));
    }
    // The messages as a JSON array of [status text] arrays, read by the script.
    list.chop(1);
    const QString filled =
        QStringLiteral("<script type=\"application/json\" id=\"ticker-config\">[%1]</script>"
                       "<script src=\"%2\"></script>")
            .arg(list, assets::address(QStringLiteral("ticker.js")));
    // The program types the message over this strip; the page keeps it for a reader
    // as well, out of sight, and says how to hold it.
    const QString body =
        QStringLiteral("<body><main aria-label=\"%2\"><p id=\"message\" class=\"unseen\"></p>"
                       "<p class=\"unseen\">%3</p></main>%1</body>")
            .arg(filled, tr(lang, "Kayan yazı", "Ticker"),
                 tr(lang, "H tuşu kayan yazıyı durdurur ya da sürdürür.",
                    "The H key holds or resumes the ticker."));
    return page(protocol::tickerColourTitle(protocol::isHexColour(theme.light) ? theme.light
                                                                               : Theme{}.light),
                lang, QString::fromUtf8(css), body, theme);
}

// ------------------------------------------------------------------- announcements

QString announcements(const QList<Announcements::Item>& items)
{
    // No blank or line break around the items: the program splits the body as it
    // stands.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Duyurular"
                          "</title></head><body>") +
           Announcements::body(items) + QStringLiteral("</body></html>");
}

QString colourSaved()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Zavrek</title>"
                          "</head><body></body></html>");
}

QString recommendation()
{
    // The program waits for an empty title and an empty status text.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head>"
               "<body><script src=\"") +
           assets::address(QStringLiteral("blank.js")) +
           QStringLiteral("\"></script></body></html>");
}

// --------------------------------------------------------------- house promotions

QString banner(Language lang, const Theme& theme, int variant)
{
    const char* css = R"CSS(
body{background:linear-gradient(110deg,#0f1320 0%,#151b2b 55%,rgba(var(--accent-rgb),.35) 100%),#151b2b;
 position:relative}
.glow{position:absolute;right:-60px;top:-80px;width:320px;height:320px;border-radius:50%;
 background:radial-gradient(circle,rgba(var(--accent-rgb),.6),transparent 65%);opacity:.7}
.wrap{position:relative;display:flex;align-items:center;height:100%;padding:0 32px;gap:28px}
.emblem{flex:none;width:78px;height:78px;border-radius:22px;position:relative;
 background:linear-gradient(135deg,var(--accent-light),var(--accent));box-shadow:0 8px 30px -6px var(--accent)}
.emblem:after{content:"";position:absolute;left:31px;top:23px;border-left:24px solid #fff;
 border-top:16px solid transparent;border-bottom:16px solid transparent}
.copy{flex:1;min-width:0}
.kicker{font-size:11px;letter-spacing:2.5px;color:var(--accent-light);font-weight:700}
.slide{display:none}
.slide.on{display:block;animation:fade .25s ease-out}
h2{font-size:24px;line-height:1.2;margin:6px 0 4px;font-weight:800}
p{color:#aab3c5;font-size:13px}
.dots{display:flex;gap:6px;flex:none}
.dots i{width:7px;height:7px;border-radius:50%;background:rgba(255,255,255,.25)}
.dots i.on{background:var(--accent-light)}
@keyframes fade{from{opacity:0}to{opacity:1}}
#hold{flex:none;width:26px;height:26px;border-radius:50%;display:grid;place-items:center;
 background:rgba(255,255,255,.12);font-size:11px;text-align:center;color:#e8ecf3}
#hold:focus-visible{outline:2px solid var(--accent-light);outline-offset:2px}
body.held #hold{background:var(--accent);color:#fff}
)CSS";
    const QList<QPair<QString, QString>> promos = {
        {tr(lang, "Canlı TV ve radyo, tek pencerede", "Live TV and radio in one window"),
         tr(lang, "Sağdaki menüden bir kanal seçin; yayın hemen başlar.",
            "Pick a channel in the menu on the right; it starts at once.")},
        {tr(lang, "Tam ekran keyfi", "Enjoy it full screen"),
         tr(lang, "“Tam Ekran” düğmesine basın, Esc ile geri dönün.",
            "Press “Tam Ekran” for full screen and Esc to come back.")},
        {tr(lang, "Duyuruları kaçırmayın", "Never miss an announcement"),
         tr(lang, "Yeni duyurular ekranın köşesinde belirir ve arşivde saklanır.",
            "New announcements pop up in the corner and are kept in the archive.")},
    };
    const int first = ((variant % promos.size()) + promos.size()) % promos.size();
    QString slides;
    QString dots;
    for (int i = 0; i < promos.size(); ++i) {
        slides +=
            QStringLiteral("<div class=\"slide%1\" role=\"group\" "
                           "aria-roledescription=\"%4\" aria-label=\"%5 / %6\"><h2>%2</h2>"
                           "<p>%3</p></div>")
                .arg(i == first ? QStringLiteral(" on") : QString(), html::escape(promos[i].first),
                     html::escape(promos[i].second), tr(lang, "tanıtım", "slide"),
                     QString::number(i + 1), QString::number(promos.size()));
        dots += i == first ? QStringLiteral("<i class=\"on\"></i>") : QStringLiteral("<i></i>");
    }
    const QString script = QStringLiteral("<script src=\"%1\"></script>")
                               .arg(assets::address(QStringLiteral("banner.js")));
    const QString body =
        QStringLiteral(
            "<body data-first=\"%4\"><div class=\"glow\" aria-hidden=\"true\"></div><section "
            "class=\"wrap\" aria-roledescription=\"%5\" aria-label=\"%6\"><div "
            "class=\"emblem\" aria-hidden=\"true\"></div><div class=\"copy\" "
            "aria-live=\"off\"><h1 class=\"kicker\">ZAVREK MEDIA CENTER</h1>%1</div><div "
            "class=\"dots\" aria-hidden=\"true\">%2</div><button id=\"hold\" type=\"button\" "
            "aria-pressed=\"false\" aria-label=\"%7\" title=\"%7\">\u275A\u275A</button>"
            "</section>%3</body>")
            .arg(slides, dots, script, QString::number(first), tr(lang, "atlıkarınca", "carousel"),
                 tr(lang, "Tanıtımlar", "Promotions"),
                 tr(lang, "Tanıtımları durdur (H)", "Hold the promotions (H)"));
    return page(QStringLiteral("Zavrek"), lang, QString::fromUtf8(css), body, theme);
}

QString centre(Language lang, const Theme& theme, int channelCount, bool listHint)
{
    const char* css = R"CSS(
body{background:radial-gradient(circle at 30% 20%,rgba(var(--accent-rgb),.3) 0,rgba(16,19,26,0) 60%),#10131a;
 display:flex;flex-direction:column;justify-content:center;padding:0 36px;gap:14px}
.emblem{width:64px;height:64px;border-radius:18px;position:relative;
 background:linear-gradient(135deg,var(--accent-light),var(--accent));box-shadow:0 10px 30px -8px var(--accent)}
.emblem:after{content:"";position:absolute;left:25px;top:19px;border-left:20px solid #fff;
 border-top:13px solid transparent;border-bottom:13px solid transparent}
main{display:flex;flex-direction:column;gap:14px}
h1{font-size:26px;font-weight:800}
.lead{color:#c3cad8;font-size:14px}
.lead b{color:var(--accent-light)}
ul{list-style:none;display:flex;flex-direction:column;gap:8px;margin-top:6px}
li{display:flex;gap:10px;align-items:center;color:#aab3c5;font-size:12.5px}
li:before{content:"";width:6px;height:6px;border-radius:50%;background:var(--accent-light);flex:none}
)CSS";
    const QString body =
        QStringLiteral("<body><main><div class=\"emblem\" aria-hidden=\"true\"></div><h1>%1</h1>"
                       "<p class=\"lead\">%2</p><ul><li>%3</li><li>%4</li><li>%5</li>%6</ul></main>"
                       "</body>")
            .arg(tr(lang, "Hoş geldiniz", "Welcome"),
                 tr(lang, "<b>%1 kanal</b> hazır. Sağdaki menüden birini seçin.",
                    "<b>%1 channels</b> are ready. Pick one in the menu on the right.")
                     .arg(channelCount),
                 tr(lang, "Televizyon ve radyo kanalları gruplar halinde.",
                    "TV and radio channels, sorted into groups."),
                 tr(lang, "Tam ekran için “Tam Ekran” düğmesi, çıkmak için Esc.",
                    "“Tam Ekran” goes full screen, Esc comes back."),
                 tr(lang, "Pencerenin rengini üstteki oklarla değiştirin.",
                    "Change the window's colour with the arrows at the top."),
                 listHint ? QStringLiteral("<li>%1</li>")
                                .arg(tr(lang,
                                        "Kendi kanal listeniz için “Listeler” düğmesine basın "
                                        "(Ctrl+L) ya da sağlayıcınızın bağlantısını pencereye "
                                        "sürükleyin.",
                                        "For a channel list of your own, press “Listeler” "
                                        "(Ctrl+L) or drop your provider's link on the window."))
                          : QString());
    return page(QStringLiteral("Zavrek"), lang, QString::fromUtf8(css), body, theme);
}

QString about(Language lang, const Theme& theme)
{
    const char* css = R"CSS(
body{background:linear-gradient(110deg,#0f1320,#161c2c);display:flex;align-items:center;gap:26px;padding:0 32px}
.emblem{flex:none;width:70px;height:70px;border-radius:20px;position:relative;
 background:linear-gradient(135deg,var(--accent-light),var(--accent))}
.emblem:after{content:"";position:absolute;left:28px;top:21px;border-left:21px solid #fff;
 border-top:14px solid transparent;border-bottom:14px solid transparent}
h1{font-size:22px;font-weight:800}
h1 span{font-size:12px;color:#98a2b3;font-weight:600;margin-left:8px}
p{color:#aab3c5;font-size:12.5px;margin-top:4px}
)CSS";
    const QString body =
        QStringLiteral(
            "<body><div class=\"emblem\"></div><div><h1>Zavrek Media Center<span>%1</span>"
            "</h1><p>%2</p><p>%3</p></div></body>")
            .arg(html::escape(QStringLiteral(ZAVREK_SERVER_VERSION)),
                 tr(lang, "İnternet televizyonu, radyo ve video yayınları için masaüstü oynatıcı.",
                    "A desktop player for internet television, radio and video streams."),
                 tr(lang,
                    "Bu sayfalar Zavrek'in kendi içerik sunucusundan gelir; HLS oynatımı hls.js "
                    "ile.",
                    "These pages come from Zavrek's own content server; HLS playback by hls.js."));
    return page(QStringLiteral("Zavrek"), lang, QString::fromUtf8(css), body, theme);
}

// --------------------------------------------------------------------------- errors

QString error(ErrorPane pane, Language lang)
{
    const char* css = R"CSS(
body{background:#10131a;display:flex;flex-direction:column;align-items:center;justify-content:center;
 text-align:center;gap:8px;padding:12px}
.icon{width:34px;height:34px;border-radius:50%;border:2px solid #f0b429;color:#f0b429;display:grid;
 place-items:center;font-weight:800;font-size:18px}
h1{font-size:15px;font-weight:700}
p{color:#aab3c5;font-size:12px;max-width:380px}
a{margin-top:6px;padding:6px 14px;border-radius:14px;background:#2a3245;color:#e8ecf3;text-decoration:none;font-size:12px}
body.banner{flex-direction:row;gap:16px}
body.banner div{text-align:left}
)CSS";
    const QString menuPath = lang == Language::Turkish ? QStringLiteral("/zavrek_tr_v3/menu4.asp")
                                                       : QStringLiteral("/zavrek_eng_v3/menu4.asp");
    QString body;
    switch (pane) {
    case ErrorPane::Banner:
        body =
            QStringLiteral("<body class=\"banner\"><span class=\"icon\">!</span><div><h1>%1</h1>"
                           "<p>%2</p></div></body>")
                .arg(tr(lang, "Bu alan şu anda yüklenemedi", "This area could not be loaded"),
                     tr(lang, "Bağlantınızı kontrol edin; bir kanal seçtiğinizde yeniden denenir.",
                        "Check your connection; it is tried again when you pick a channel."));
        break;
    case ErrorPane::Menu:
        body = QStringLiteral("<body><span class=\"icon\">!</span><h1>%1</h1><p>%2</p>"
                              "<a href=\"%3\">%4</a></body>")
                   .arg(tr(lang, "Menü yüklenemedi", "The menu could not be loaded"),
                        tr(lang, "İçerik sunucusuna şu anda ulaşılamıyor.",
                           "The content server cannot be reached right now."),
                        menuPath, tr(lang, "Yeniden dene", "Try again"));
        break;
    case ErrorPane::Player:
        body = QStringLiteral("<body><span class=\"icon\">!</span><h1>%1</h1><p>%2</p></body>")
                   .arg(tr(lang, "Oynatıcı açılamadı", "The player could not be opened"),
                        tr(lang, "Menüden kanalı yeniden seçin.",
                           "Pick the channel in the menu again."));
        break;
    }
    // In the menu pane the title is a selection; a category word changes nothing.
    return page(pane == ErrorPane::Menu ? QStringLiteral("TV") : QStringLiteral("Zavrek"), lang,
                QString::fromUtf8(css), body);
}

QString notFound()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>404</title>"
                          "</head><body>Not found</body></html>");
}

QString index(const ChannelList& channels)
{
    const char* css = R"CSS(
html,body{overflow:auto;height:auto}
body{padding:24px;user-select:text}
a{color:#9ec1ff}
h1{font-size:20px;margin-bottom:12px}
li{margin:4px 0 4px 18px}
)CSS";
    QString links;
    const QStringList paths = {"/zavrek_tr_v3/menu4.asp",
                               "/zavrek_eng_v3/menu4.asp",
                               "/reklamgoster_orta_v35.asp?a=1",
                               "/reklamgoster_728_v35.asp?zavrekreklam=1&a=1",
                               "/zavrek/altyazi_oku.asp?a=1",
                               "/zavrek_tr_v3/duyuru_oku.asp",
                               "/hakkinda.asp"};
    for (const auto& p : paths)
        links += QStringLiteral("<li><a href=\"%1\">%1</a></li>").arg(html::escape(p));
    for (const auto& ch : channels)
        links += QStringLiteral("<li><a href=\"/wmp_player2.asp?url=%1\">%2</a></li>")
                     .arg(html::escape(ch.id), html::escape(ch.name));
    return page(QStringLiteral("Zavrek"), Language::Turkish, QString::fromUtf8(css),
                QStringLiteral("<body><h1>Zavrek</h1><ul>%1</ul></body>").arg(links));
}

} // namespace zavrek::server::pages
