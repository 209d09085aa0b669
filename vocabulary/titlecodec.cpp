#include "vocabulary/titlecodec.h"

#include <QRegularExpression>
#include <QUrl>

namespace zavrek::protocol {

namespace {

constexpr QChar zeroWidthJoiner(0x200D);

// A channel's title around the name as it is shown.
QString titleOf(const QString& id, const QString& shownName)
{
    return QStringLiteral("id=") + id + QStringLiteral("*son#baslik=") + shownName;
}

} // namespace

const QStringList& categoryWords()
{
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
            if (at >= 0 && (first < 0 || at < first))
                first = at;
        }
        if (first < 0)
            return out;
        out.insert(first + 1, zeroWidthJoiner);
    }
}

QString channelTitle(const QString& id, const QString& name)
{
    // "?id" in a name would turn the program's outside-location rule on and move
    // the start of the full-screen video id past "*son".
    QString shown = disarmCategoryWords(name);
    shown.replace(QLatin1String("?id"),
                  QStringLiteral("?") + zeroWidthJoiner + QStringLiteral("id"));
    return titleOf(id, shown);
}

bool titleShowsName(const QString& id, const QString& name, const QString& title)
{
    return title == titleOf(id, name);
}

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
    const int r = rrggbb.mid(0, 2).toInt(nullptr, 16);
    const int g = rrggbb.mid(2, 2).toInt(nullptr, 16);
    const int b = rrggbb.mid(4, 2).toInt(nullptr, 16);
    return QStringLiteral("color%1,%2,%3").arg(r).arg(g).arg(b);
}

} // namespace zavrek::protocol
