/*
 * Builds the strings the server hands to the client program and its pages, and reads a channel id
 * back from a player query. Channel titles take the form "id=<id>*son#baslik=<name>" and ticker
 * statuses "msg<text>url<link>". Any category word, "?id" or "url" in a free-text part is split
 * with an invisible zero-width joiner, so the text looks the same but no longer holds that exact
 * substring. The rest escapes text for HTML and for JavaScript string literals.
 */
#include "content/protocol.h"

#include <QRegularExpression>
#include <QUrl>

namespace zavrek::server::protocol {

namespace {

// An invisible character: put inside a word, it breaks exact substring matches without changing
// what is shown.
constexpr QChar zeroWidthJoiner(0x200D);

// A channel's title around the name as it is shown.
QString titleOf(const QString& id, const QString& shownName)
{
    // Neither part is escaped here; titleShowsName compares against exactly this form built with
    // the raw name.
    return QStringLiteral("id=") + id + QStringLiteral("*son#baslik=") + shownName;
}

} // namespace

const QStringList& categoryWords()
{
    // Matching is exact and case-sensitive, which is why both "Muzik" and "Müzik" are listed.
    static const QStringList words = {
        QStringLiteral("Radyo"),        QStringLiteral("TV"),     QStringLiteral("Dizi Film"),
        QStringLiteral("Cizgi Film"),   QStringLiteral("Muzik"),  QStringLiteral("Müzik"),
        QStringLiteral("Canli Kamera"), QStringLiteral("Komedi"), QStringLiteral("Klip"),
        QStringLiteral("Sinema"),       QStringLiteral("Oyun"),   QStringLiteral("Animasyon"),
        QStringLiteral("Belgesel"),     QStringLiteral("Gazete"), QStringLiteral("Video"),
        QStringLiteral("Reklam")};
    return words;
}

bool containsCategoryWord(const QString& text)
{
    for (const auto& w : categoryWords()) {
        // A plain substring test, so "TV" is also found inside "MTV", while lower-case "radyo" is
        // not.
        if (text.contains(w, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString disarmCategoryWords(const QString& text)
{
    QString out = text;
    // Each insertion breaks one occurrence and cannot create another (no word
    // holds the joiner), so this ends.
    for (;;) {
        qsizetype first = -1;
        for (const auto& w : categoryWords()) {
            const auto at = out.indexOf(w, 0, Qt::CaseSensitive);
            // The earliest hit over all words is taken. For "Radyo TV" that is 0, and the joiner
            // goes in at 1; the string is then nine characters long, "TV" is found at 7, and its
            // joiner goes in at 8.
            if (at >= 0 && (first < 0 || at < first))
                first = at;
        }
        if (first < 0)
            return out;
        out.insert(first + 1, zeroWidthJoiner);
    }
}

QString channelTitle(const Channel& channel)
{
    // "?id" in a name would turn the program's outside-location rule on and move
    // the start of the full-screen video id past "*son".
    QString name = disarmCategoryWords(channel.name);
    name.replace(QLatin1String("?id"),
                 QStringLiteral("?") + zeroWidthJoiner + QStringLiteral("id"));
    return titleOf(channel.id, name);
}

// True only when the name held nothing to split. For "Show TV" the title carries "T", joiner, "V",
// so this gives false.
bool titleShowsName(const Channel& channel, const QString& title)
{
    return title == titleOf(channel.id, channel.name);
}

// Takes the leading run of [a-z0-9._-] and stops at the first other character, so
// "trt1*son#baslik=TRT 1" gives "trt1". An id of exactly 64 such characters is kept; a 65th gives
// an empty result.
QString channelIdFromVideoId(const QString& value)
{
    QString id;
    for (const QChar c : value) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                        c == u'_' || c == u'-';
        if (!ok)
            break;
        id += c;
        if (id.size() > 64)
            return {};
    }
    return id;
}

QString channelIdFromPlayerQuery(const QString& rawQuery)
{
    // The first "url=" in the raw query is used and everything after it is decoded, including
    // later parameters; the id scan stops at the first '&' or '*'. For example, "url=trt1%2Ason"
    // decodes to "trt1*son" and gives "trt1".
    const auto at = rawQuery.indexOf(QLatin1String("url="));
    if (at < 0)
        return {};
    // Decode first: the web engine percent-encodes what the program appended raw,
    // and a hand-typed address may encode even the '?' and '*'.
    const QString value = QUrl::fromPercentEncoding(rawQuery.mid(at + 4).toUtf8());
    return channelIdFromVideoId(value);
}

QString tickerStatus(const QString& text, const QString& link)
{
    QString safe = text;
    safe.replace(QLatin1String("url"),
                 QStringLiteral("u") + zeroWidthJoiner + QStringLiteral("rl"));
    // Only lower-case "url" in the text is split, so the first "url" after "msg" is the one before
    // the link. The link itself is not changed.
    return QStringLiteral("msg") + safe + QStringLiteral("url") + link;
}

bool isHexColour(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return re.match(text).hasMatch();
}

QString tickerColourTitle(const QString& rrggbb)
{
    if (!isHexColour(rrggbb))
        return {};
    // "FF8000" gives "color255,128,0"; anything but exactly six hex digits gives an empty string.
    const int r = rrggbb.mid(0, 2).toInt(nullptr, 16);
    const int g = rrggbb.mid(2, 2).toInt(nullptr, 16);
    const int b = rrggbb.mid(4, 2).toInt(nullptr, 16);
    return QStringLiteral("color%1,%2,%3").arg(r).arg(g).arg(b);
}

QString htmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Both quote kinds are escaped, so the result can go inside either kind of quoted
        // attribute as well as between tags.
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString jsString(const QString& text)
{
    // The result carries its own surrounding double quotes.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Markup characters are escaped so "</script>" or "<!--" in a value
            // cannot end the script element.
            if (u < 0x20 || u == '<' || u == '>' || u == '&' || u == '\'' || u == 0x2028 ||
                u == 0x2029)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

} // namespace zavrek::server::protocol
