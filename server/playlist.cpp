/*
 * Turns the text of an extended M3U list into channels. parse() reads the lines once and keeps the
 * attributes of the latest #EXTINF as pending until the next usable address line completes a
 * channel. Addresses are screened by isAcceptableAddress and typed by kindForUrl. Each channel
 * gets an id from makeId that is unique within one parse call. Every line that is dropped is
 * reported in problems with its line number. load() only adds file reading and a size limit in
 * front of parse().
 */
#include "playlist.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace zavrek::server {

namespace {

constexpr qint64 maxPlaylistBytes = 8 * 1024 * 1024;
constexpr int maxIdLength = 40;

QString attribute(const QString& header, const QString& name)
{
    // Attributes are name="value"; values may hold blanks and commas.
    const QRegularExpression re(
        QStringLiteral("(?:^|\\s)%1=\"([^\"]*)\"").arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    // The name must follow the start or a blank, so "tvg-id" is not found inside "x-tvg-id=...";
    // only the first match counts.
    const auto m = re.match(header);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The display name is what follows the first comma outside quotes.
qsizetype nameComma(const QString& info)
{
    // A quote toggles the state, so in `tvg-name="A, B",News` the comma inside the quotes is
    // skipped and the one before News is returned.
    bool quoted = false;
    for (qsizetype i = 0; i < info.size(); ++i) {
        if (info[i] == u'"')
            quoted = !quoted;
        else if (info[i] == u',' && !quoted)
            return i;
    }
    return -1;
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

} // namespace

StreamKind Playlist::kindForUrl(const QString& url)
{
    // Only the path is looked at, so a query such as "?f=.mp3" does not make an address audio.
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
    return StreamKind::Video;
}

bool Playlist::isAcceptableAddress(const QString& url)
{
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
    // Without a scheme only a relative path is taken: a leading slash, a colon, a query or a
    // fragment rules it out.
    if (url.startsWith(u'/') || url.contains(u':') || url.contains(u'?') || url.contains(u'#'))
        return false;
    // Every segment must be non-empty and neither "." nor "..", so "a//b.mp4" and "../b.mp4" fail
    // while "radio/b.mp3" passes.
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
    static const QHash<QChar, QChar> fold = {{u'ç', u'c'}, {u'ğ', u'g'}, {u'ı', u'i'}, {u'ö', u'o'},
                                             {u'ş', u's'}, {u'ü', u'u'}, {u'â', u'a'}, {u'î', u'i'},
                                             {u'û', u'u'}, {u'Ç', u'c'}, {u'Ğ', u'g'}, {u'İ', u'i'},
                                             {u'Ö', u'o'}, {u'Ş', u's'}, {u'Ü', u'u'}};
    QString id;
    for (QChar c : text) {
        // The listed Turkish letters map to ASCII and every other character is lower-cased. A run
        // of characters outside [a-z0-9._-] becomes one '-', so "Show TV  HD!" gives "show-tv-hd-"
        // before the trim below.
        c = fold.value(c, c.toLower());
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                        c == u'_' || c == u'-';
        if (ok)
            id += c;
        else if (!id.endsWith(u'-'))
            id += u'-';
        if (id.size() >= maxIdLength)
            break;
    }
    // Stripping leading and trailing '-' and '.' can leave an empty id, which callers replace.
    while (id.startsWith(u'-') || id.startsWith(u'.'))
        id.remove(0, 1);
    while (id.endsWith(u'-') || id.endsWith(u'.'))
        id.chop(1);
    return id;
}

Playlist::Result Playlist::parse(const QString& text)
{
    Result result;
    QSet<QString> usedIds;
    const auto lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));

    // `pending` means an #EXTINF has been read but no address yet; `pendingLine` is where it
    // stood, for the report.
    bool pending = false;
    int pendingLine = 0;
    Channel current;

    auto problem = [&](int lineNo, const QString& what) {
        result.problems << QStringLiteral("line %1: %2").arg(lineNo).arg(what);
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i].trimmed();
        // Without this the first line would not start with '#' and would be judged as an address.
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
            if (pending)
                problem(pendingLine, QStringLiteral("#EXTINF without a stream address"));
            const QString info = line.mid(8);
            const auto comma = nameComma(info);
            // Without a comma there is no name. Any earlier pending entry was already reported
            // above and is dropped as well.
            if (comma < 0) {
                problem(lineNo, QStringLiteral("#EXTINF without a name"));
                pending = false;
                continue;
            }
            const QString header = info.left(comma);
            current = Channel{};
            current.name = info.mid(comma + 1).trimmed();
            current.id = attribute(header, QStringLiteral("tvg-id"));
            current.logo = attribute(header, QStringLiteral("tvg-logo"));
            current.group = attribute(header, QStringLiteral("group-title"));
            pending = true;
            pendingLine = lineNo;
            continue;
        }
        if (line.startsWith(u'#')) {
            // #EXTGRP only fills the group of a pending entry whose #EXTINF gave no group-title.
            if (line.startsWith(QLatin1String("#EXTGRP:"), Qt::CaseInsensitive) && pending &&
                current.group.isEmpty())
                current.group = line.mid(8).trimmed();
            continue; // #EXTM3U and other directives carry nothing we use
        }
        // A bad address also discards the pending #EXTINF, so the next address does not inherit
        // its name.
        if (!isAcceptableAddress(line)) {
            problem(lineNo, QStringLiteral("not a usable stream address: %1").arg(line.left(80)));
            pending = false;
            continue;
        }
        // An address with no #EXTINF before it becomes a channel named after its file, with no
        // logo or group.
        if (!pending) {
            current = Channel{};
            current.name = fileStem(line);
        }
        pending = false;
        current.url = line;
        current.kind = kindForUrl(line);
        // A logo must pass the same address rule; when it fails it is cleared without a report.
        if (!current.logo.isEmpty() && !isAcceptableAddress(current.logo))
            current.logo.clear();
        if (current.name.isEmpty())
            current.name = fileStem(line);
        if (current.name.size() > 120)
            current.name = current.name.left(120);
        if (current.group.size() > 80)
            current.group = current.group.left(80);

        // The id comes from tvg-id, else the name, else "kanal". A taken id gets -2, -3 and so on,
        // so two channels named News become news and news-2.
        QString base = makeId(current.id);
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
    if (pending)
        problem(pendingLine, QStringLiteral("#EXTINF without a stream address"));
    return result;
}

Playlist::Result Playlist::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result r;
        r.problems << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return r;
    }
    // The size is checked before reading, so an oversized file is never loaded; the contents are
    // decoded as UTF-8.
    if (file.size() > maxPlaylistBytes) {
        Result r;
        r.problems << QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxPlaylistBytes);
        return r;
    }
    return parse(QString::fromUtf8(file.readAll()));
}

} // namespace zavrek::server
