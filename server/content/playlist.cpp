/*
 * Reads M3U channel lists into channels. load() bounds the file's size, and parse() strips a UTF-8
 * byte order mark and decodes the bytes as UTF-8, falling back to a Windows-1254 table when that
 * fails. parseText() then walks the lines in order: an #EXTINF line opens a pending entry, #EXTGRP
 * and #EXTVLCOPT lines are held until the next address, and each usable address line completes one
 * channel. #EXTM3U header attributes give guide addresses, plus a guide shift and catch-up values
 * for the entries after them. Each channel gets a unique id, and problems are collected as text,
 * at most 200 per parse.
 */
#include "content/playlist.h"

#include "content/catchup.h"

#include "vocabulary/channelid.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace zavrek::server {

namespace {

constexpr int maxIdLength = 40;

// Attributes of an #EXTINF line (the part before the name comma): name=value
// pairs whose value is in double quotes, single quotes or bare up to the next
// blank. A quote opens a value only right after '=', so an apostrophe inside a
// bare value or a name stays what it is.
struct InfoLine
{
    QHash<QString, QString> attributes; // names in lower case
    QString name;                       // after the name comma
    bool hasName = false;
};

// Example: `-1 tvg-id="a" group-title='News',Name` gives tvg-id "a", group-title "News", hasName
// true and name "Name". The duration is skipped first, so "-1,Name" gives just the name.
InfoLine readInfoLine(const QString& info)
{
    InfoLine out;
    qsizetype i = 0;
    const qsizetype n = info.size();
    // The duration ("-1", "0", "123.4").
    while (i < n && !info[i].isSpace() && info[i] != u',')
        ++i;
    for (;;) {
        while (i < n && info[i].isSpace())
            ++i;
        if (i >= n)
            return out;
        // The first comma outside a quoted value ends the attributes. Everything after it, commas
        // included, is the name. hasName is set even when that name is empty.
        if (info[i] == u',') {
            out.hasName = true;
            out.name = info.mid(i + 1).trimmed();
            return out;
        }
        const qsizetype nameStart = i;
        while (i < n && !info[i].isSpace() && info[i] != u'=' && info[i] != u',')
            ++i;
        const QString key = info.mid(nameStart, i - nameStart).toLower();
        // A bare word stops at a blank or comma. If it stopped at a comma, the next pass reads the
        // name from there.
        if (i >= n || info[i] != u'=')
            continue; // a bare word: nothing to keep
        ++i;
        QString value;
        if (i < n && (info[i] == u'"' || info[i] == u'\'')) {
            const QChar quote = info[i++];
            const qsizetype close = info.indexOf(quote, i);
            // With no closing quote, i is left on the comma, so the text after it still becomes
            // the name.
            if (close < 0) { // unterminated: the rest up to a comma
                const qsizetype comma = info.indexOf(u',', i);
                value = info.mid(i, comma < 0 ? -1 : comma - i);
                i = comma < 0 ? n : comma;
            } else {
                value = info.mid(i, close - i);
                i = close + 1;
            }
        } else {
            const qsizetype start = i;
            while (i < n && !info[i].isSpace() && info[i] != u',')
                ++i;
            value = info.mid(start, i - start);
        }
        // An empty key (as in "=x") is dropped. For a repeated key the first value wins.
        if (!key.isEmpty() && !out.attributes.contains(key))
            out.attributes.insert(key, value.trimmed());
    }
}

QString fileStem(const QString& url)
{
    QString path = QUrl(url).path();
    if (path.isEmpty())
        path = url;
    QString name = path.section(u'/', -1);
    const auto dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// Header values the relay sends: printable, one line, bounded.
QString headerValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            out += c;
    }
    return out.trimmed().left(512);
}

// The catch-up attributes an entry may have, and its list's header for all; in
// the order of CatchupAttribute.
const QStringList& catchupAttributeNames()
{
    static const QStringList names = {QStringLiteral("catchup"),
                                      QStringLiteral("catchup-type"),
                                      QStringLiteral("catchup-source"),
                                      QStringLiteral("catchup-days"),
                                      QStringLiteral("catchup-correction"),
                                      QStringLiteral("timeshift"),
                                      QStringLiteral("tvg-rec")};
    return names;
}

enum CatchupAttribute
{
    CatchupName,
    CatchupType,
    CatchupSource,
    CatchupDays,
    CatchupCorrection,
    Timeshift,
    TvgRec,
};

// The first of `attributes` the entry gives, else the first the header gives;
// null when neither gives any. An empty value counts as not given.
QString catchupValue(const QHash<QString, QString>& own, const QHash<QString, QString>& list,
                     std::initializer_list<CatchupAttribute> attributes)
{
    for (const auto* given : {&own, &list}) {
        if (given->isEmpty())
            continue;
        for (const CatchupAttribute attribute : attributes) {
            const QString value = given->value(catchupAttributeNames()[attribute]);
            if (!value.isEmpty())
                return value;
        }
    }
    return {};
}

// The kind comes from catchup or catchup-type. Without either, days alone give Shift when there is
// no source, and Default when there is one. A None kind returns an empty Catchup, whatever days or
// correction were given.
Catchup readCatchup(const QHash<QString, QString>& own, const QHash<QString, QString>& list)
{
    Catchup c;
    const QString kind = catchupValue(own, list, {CatchupName, CatchupType});
    const QString days = catchupValue(own, list, {CatchupDays, Timeshift, TvgRec});
    c.source = catchupValue(own, list, {CatchupSource}).trimmed();
    // A source longer than 2000 characters or holding any character below a space is dropped
    // whole, not cut.
    if (c.source.size() > 2000 ||
        std::any_of(c.source.cbegin(), c.source.cend(), [](QChar ch) { return ch < u' '; }))
        c.source.clear();
    if (!kind.isNull())
        c.kind = catchupKindFromWord(kind);
    else if (!days.isNull())
        c.kind = c.source.isEmpty() ? CatchupKind::Shift : CatchupKind::Default;
    if (c.kind == CatchupKind::None)
        return {};
    c.days = days.isNull() ? Playlist::defaultCatchupDays : catchupDays(days);
    c.correctionMinutes = Playlist::shiftMinutes(catchupValue(own, list, {CatchupCorrection}));
    return c;
}

} // namespace

// Only the URL's path counts, lowercased, so a query does not affect the result. "/a/index.m3u8"
// gives Hls, "/r.mp3" Audio, "/live/123" and "/x.ts" Probe, and "/film.mp4" Video.
StreamKind Playlist::kindForUrl(const QString& url)
{
    QString path = QUrl(url).path().toLower();
    if (path.isEmpty())
        path = url.toLower();
    if (path.endsWith(QLatin1String(".m3u8")))
        return StreamKind::Hls;
    static const QStringList audio = {".mp3",  ".aac",  ".m4a", ".ogg", ".oga",
                                      ".opus", ".flac", ".wav", ".weba"};
    for (const auto& ext : audio) {
        if (path.endsWith(ext))
            return StreamKind::Audio;
    }
    const QString last = path.section(u'/', -1);
    if (last.endsWith(QLatin1String(".ts")) || !last.contains(u'.'))
        return StreamKind::Probe;
    return StreamKind::Video;
}

// Maps each byte on its own, so this decoding cannot fail. Table entries of 0 leave the byte's own
// value, a C1 control, which parseText later turns into a space in names and groups.
QString Playlist::fromWindows1254(const QByteArray& bytes)
{
    // 0x80-0x9F as Windows-1254 has them (0 where it has nothing: those stay C1
    // controls, as ISO-8859-9 has them); 0xA0-0xFF is Latin-1 but for six Turkish
    // letters.
    static const char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        char16_t u = b;
        if (b >= 0x80 && b < 0xA0 && high[b - 0x80])
            u = high[b - 0x80];
        else if (b == 0xD0)
            u = 0x011E; // Ğ
        else if (b == 0xDD)
            u = 0x0130; // İ
        else if (b == 0xDE)
            u = 0x015E; // Ş
        else if (b == 0xF0)
            u = 0x011F; // ğ
        else if (b == 0xFD)
            u = 0x0131; // ı
        else if (b == 0xFE)
            u = 0x015F; // ş
        out += QChar(u);
    }
    return out;
}

bool Playlist::isAcceptableAddress(const QString& url)
{
    // Rejects control characters, quotes, angle brackets, backslash and backtick before any
    // parsing. An absolute address must be http or https with a host.
    if (url.isEmpty() || url.size() > 2048)
        return false;
    for (const QChar c : url) {
        if (c.unicode() < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'\\' || c == u'`')
            return false;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (!scheme.isEmpty())
        return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
               !parsed.host().isEmpty();
    // A relative address is a data-folder path. "clips/a.mp4" passes, while "clips/../a.mp4",
    // "a//b.mp4", "/a.mp4" and "news" fail.
    if (url.startsWith(u'/') || url.contains(u':') || url.contains(u'?') || url.contains(u'#'))
        return false;
    const auto parts = url.split(u'/');
    for (const auto& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    // A media file in the data folder has an extension; a bare word is a stray line.
    return parts.last().indexOf(u'.') > 0;
}

QString Playlist::makeId(const QString& text)
{
    return makeChannelId(text, maxIdLength);
}

// "+2,5" becomes "2.5" and gives 150; "-3" gives -180. "24", "abc" and "" give 0. lround rounds
// halves away from zero.
int Playlist::shiftMinutes(const QString& hours)
{
    QString text = hours.trimmed();
    text.replace(u',', u'.');
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    bool ok = false;
    const double value = text.toDouble(&ok);
    // No zone is further than a day away.
    if (!ok || !(value > -24.0 && value < 24.0))
        return 0;
    return int(std::lround(value * 60));
}

Playlist::Result Playlist::parse(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // Stateless, so hasError reports any bad sequence in the whole body. If there is one, the
    // whole body is read again as Windows-1254.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return parseText(text);
    Result r = parseText(fromWindows1254(body));
    // Prepended after parsing, so this note comes before every line problem.
    r.problems.prepend(QStringLiteral("not UTF-8; read as Windows-1254 (Turkish)"));
    return r;
}

Playlist::Result Playlist::parseText(const QString& text)
{
    Result result;
    QSet<QString> usedIds;
    // Lines may end in CRLF, CR or LF.
    const auto lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));

    // pending is true while `current` holds an #EXTINF entry still waiting for its address line.
    bool pending = false;
    int pendingLine = 0;
    Channel current;
    QString tvgName;
    // The header's tvg-shift, for every entry without one of its own.
    int listShift = 0;
    // The header's catch-up attributes, for every entry; an entry's own win.
    QHash<QString, QString> listCatchup;
    // #EXTGRP and #EXTVLCOPT may come before or after the #EXTINF of their entry.
    QString extGroup, userAgent, referrer;

    // After 200 problems, further ones are silently dropped.
    auto problem = [&](int lineNo, const QString& what) {
        if (result.problems.size() < 200)
            result.problems << QStringLiteral("line %1: %2").arg(lineNo).arg(what);
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i].trimmed();
        // A byte order mark can still be here when parseText is given text directly.
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
            // A second #EXTINF before any address drops the first entry, with a problem reported.
            if (pending)
                problem(pendingLine, QStringLiteral("#EXTINF without a stream address"));
            const InfoLine info = readInfoLine(line.mid(8));
            current = Channel{};
            tvgName = info.attributes.value(QStringLiteral("tvg-name"));
            current.name = info.name;
            if (current.name.isEmpty())
                current.name = tvgName;
            // An #EXTINF with neither a comma nor a tvg-name is dropped. Its address line then
            // becomes a separate entry named after the file, because pending is now false.
            if (!info.hasName && current.name.isEmpty()) {
                problem(lineNo, QStringLiteral("#EXTINF without a name"));
                pending = false;
                continue;
            }
            // The raw tvg-id is a candidate for the channel id, which makeId rewrites below. tvgId
            // keeps it only trimmed and cut to 200 characters.
            current.id = info.attributes.value(QStringLiteral("tvg-id"));
            current.tvgId = current.id.trimmed().left(200);
            current.logo = info.attributes.value(QStringLiteral("tvg-logo"));
            if (current.logo.isEmpty())
                current.logo = info.attributes.value(QStringLiteral("logo"));
            current.group = info.attributes.value(QStringLiteral("group-title"));
            current.radio =
                info.attributes.value(QStringLiteral("radio")).toLower() == QLatin1String("true");
            bool ok = false;
            const int number = info.attributes.value(QStringLiteral("tvg-chno")).toInt(&ok);
            // 0 means unnumbered, and it is also what out-of-range or non-numeric tvg-chno values
            // become.
            current.number = ok && number > 0 && number < 100000 ? number : 0;
            const auto shift = info.attributes.constFind(QStringLiteral("tvg-shift"));
            // An entry's own tvg-shift replaces the header's even when it cannot be read, which
            // gives 0. Header values apply only to entries after that header.
            current.guideShiftMinutes =
                shift == info.attributes.constEnd() ? listShift : shiftMinutes(*shift);
            current.catchup = readCatchup(info.attributes, listCatchup);
            pending = true;
            pendingLine = lineNo;
            continue;
        }
        if (line.startsWith(u'#')) {
            if (line.startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive)) {
                // The header may name the programme guide; the first of a list wins.
                const InfoLine header = readInfoLine(line.mid(7));
                // Both attributes may hold comma-separated addresses. Duplicates are skipped and
                // at most 20 are kept across all headers. guideAddress is the first one seen.
                for (const char* key : {"url-tvg", "x-tvg-url"}) {
                    const auto all = header.attributes.value(QString::fromLatin1(key)).split(u',');
                    for (const QString& piece : all) {
                        const QString value = piece.trimmed().left(2000);
                        if (value.isEmpty() || result.guideAddresses.contains(value) ||
                            result.guideAddresses.size() >= 20)
                            continue;
                        result.guideAddresses << value;
                        if (result.guideAddress.isEmpty())
                            result.guideAddress = value;
                    }
                }
                // A later #EXTM3U replaces the shift and overwrites the catch-up names it gives.
                // Names it does not give keep their earlier values.
                if (header.attributes.contains(QStringLiteral("tvg-shift")))
                    listShift = shiftMinutes(header.attributes.value(QStringLiteral("tvg-shift")));
                for (const QString& name : catchupAttributeNames()) {
                    if (header.attributes.contains(name))
                        listCatchup.insert(name, header.attributes.value(name));
                }
            } else if (line.startsWith(QLatin1String("#EXTGRP:"), Qt::CaseInsensitive)) {
                extGroup = line.mid(8).trimmed();
            } else if (line.startsWith(QLatin1String("#EXTVLCOPT:"), Qt::CaseInsensitive)) {
                const QString option = line.mid(11).trimmed();
                // With no '=', eq is -1 and left(-1) returns the whole option, so the eq > 0
                // checks are what reject it. Both spellings of referrer are accepted.
                const auto eq = option.indexOf(u'=');
                const QString key = option.left(eq).trimmed().toLower();
                const QString value = headerValue(option.mid(eq + 1));
                if (eq > 0 && key == QLatin1String("http-user-agent"))
                    userAgent = value;
                else if (eq > 0 && (key == QLatin1String("http-referrer") ||
                                    key == QLatin1String("http-referer")))
                    referrer = value;
            }
            continue; // #EXTM3U, #KODIPROP and the rest carry nothing we use
        }
        // An unusable address abandons the pending entry and everything collected for it, so
        // nothing carries over to the next one.
        if (!isAcceptableAddress(line)) {
            problem(lineNo, QStringLiteral("not a usable stream address: %1").arg(line.left(80)));
            pending = false;
            extGroup.clear();
            userAgent.clear();
            referrer.clear();
            continue;
        }
        // An address with no #EXTINF before it still becomes a channel. It is named after its file
        // and takes the header's shift and catch-up.
        if (!pending) {
            current = Channel{};
            tvgName.clear();
            current.name = fileStem(line);
            current.guideShiftMinutes = listShift;
            current.catchup = readCatchup({}, listCatchup);
        }
        pending = false;
        current.url = line;
        // An #EXTINF group-title wins over #EXTGRP.
        if (current.group.isEmpty())
            current.group = extGroup;
        current.userAgent = userAgent;
        // A referrer is kept only if it starts with "http".
        current.referrer = referrer.startsWith(QLatin1String("http")) ? referrer : QString();
        extGroup.clear();
        userAgent.clear();
        referrer.clear();
        current.kind = kindForUrl(line);
        // The radio flag forces Audio unless the stream is HLS, so HLS radio stays Hls with radio
        // true. An audio extension sets radio the other way round.
        if (current.radio && current.kind != StreamKind::Hls)
            current.kind = StreamKind::Audio;
        if (current.kind == StreamKind::Audio)
            current.radio = true;
        // A logo is held to the same address rules as a stream; a logo that fails is dropped.
        if (!current.logo.isEmpty() && !isAcceptableAddress(current.logo))
            current.logo.clear();
        if (current.name.isEmpty())
            current.name = fileStem(line);
        // Control characters (a Windows-1254 file's C1 range) never reach a page.
        for (QString* text : {&current.name, &current.group}) {
            for (QChar& c : *text) {
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
                    c = u' ';
            }
        }
        if (current.name.size() > 120)
            current.name = current.name.left(120);
        if (current.group.size() > 80)
            current.group = current.group.left(80);

        // The id is taken from the first non-empty of tvg-id, tvg-name and the name, else "kanal".
        // A repeat gets a number: two "news" entries become "news" and "news-2".
        QString base = makeId(current.id);
        if (base.isEmpty())
            base = makeId(tvgName);
        if (base.isEmpty())
            base = makeId(current.name);
        if (base.isEmpty())
            base = QStringLiteral("kanal");
        QString id = base;
        for (int n = 2; usedIds.contains(id); ++n)
            id = base + u'-' + QString::number(n);
        usedIds.insert(id);
        current.id = id;
        result.channels << current;
    }
    // An #EXTINF left open at the end of the text is reported too.
    if (pending)
        problem(pendingLine, QStringLiteral("#EXTINF without a stream address"));
    // Numbered channels first, by number; the rest keep the list's order.
    std::stable_sort(result.channels.begin(), result.channels.end(),
                     [](const Channel& a, const Channel& b) {
                         if ((a.number > 0) != (b.number > 0))
                             return a.number > 0;
                         return a.number < b.number;
                     });
    return result;
}

Playlist::Result Playlist::load(const QString& path)
{
    QFile file(path);
    Result r;
    // Each failure below returns with usable false. A read file returns parse's result instead.
    r.usable = false;
    if (!file.open(QIODevice::ReadOnly)) {
        r.problems << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return r;
    }
    if (file.size() > maxBytes) {
        r.problems << QStringLiteral("%1 is %2 bytes, larger than the %3 bytes a channel list "
                                     "may have; not read")
                          .arg(path)
                          .arg(file.size())
                          .arg(maxBytes);
        return r;
    }
    // Read with a limit too: the file may grow between the size check and the read.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        r.problems << QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return r;
    }
    return parse(bytes);
}

} // namespace zavrek::server
