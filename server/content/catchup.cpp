/*
 * Builds the addresses of a past programme from a catch-up request. catchupAddresses() checks the
 * times, moves start and end by the correction, rejects programmes outside the archive window and
 * then dispatches on the kind. Templates go through fillPlaceholders() and placeholderValue(),
 * while the Shift, Flussonic and Xtream forms are assembled by string edits of the live address.
 * catchupKindFromWord() and catchupDays() turn a list's attribute text into the settings used
 * here. Everything is computed from the arguments alone.
 */
#include "content/catchup.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

namespace zavrek::server {

namespace {

// Unix seconds: start and end already moved by the correction, now as given.
struct Times
{
    qint64 start = 0;
    qint64 end = 0;
    qint64 now = 0;
};

QString twoDigits(int value)
{
    // Zero-padded to width two: 7 gives "07".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// FORMAT with Y m d H M S replaced by the parts of `seconds` in UTC.
QString formatTime(const QString& format, qint64 seconds)
{
    // In UTC, so the server's own time zone never changes the output.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    const QDate date = t.date();
    const QTime time = t.time();
    QString out;
    // Each character is looked at alone; anything but Y m d H M S is copied, so "H:M" of 3600
    // gives "01:00".
    for (const QChar c : format) {
        switch (c.unicode()) {
        case 'Y':
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'm':
            out += twoDigits(date.month());
            break;
        case 'd':
            out += twoDigits(date.day());
            break;
        case 'H':
            out += twoDigits(time.hour());
            break;
        case 'M':
            out += twoDigits(time.minute());
            break;
        case 'S':
            out += twoDigits(time.second());
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The value of one placeholder's inside ("utc", "duration:60", ...); a null
// string for one it does not know.
QString placeholderValue(const QString& name, bool dollar, const Times& t, const QString& id)
{
    if (dollar) {
        // The dollar form knows only these names; "${utc}" stays as written.
        if (name == QLatin1String("start"))
            return QString::number(t.start);
        if (name == QLatin1String("end"))
            return QString::number(t.end);
        if (name == QLatin1String("now") || name == QLatin1String("timestamp"))
            return QString::number(t.now);
        return {};
    }
    if (name == QLatin1String("utc"))
        return QString::number(t.start);
    if (name == QLatin1String("utcend"))
        return QString::number(t.end);
    if (name == QLatin1String("lutc"))
        return QString::number(t.now);
    if (name == QLatin1String("duration"))
        return QString::number(t.end - t.start);
    // It comes from the guide: escaped, so that it stays one part of the address.
    if (name == QLatin1String("catchup-id"))
        return QString::fromUtf8(QUrl::toPercentEncoding(id));
    // Only these six letters, case-sensitive: "{y}" stays as written.
    if (name.size() == 1 && QStringLiteral("YmdHMS").contains(name[0]))
        return formatTime(name, t.start);
    // Splits at the first colon, so "utc:H:M" keeps "H:M" whole as its format.
    const auto colon = name.indexOf(u':');
    if (colon < 0)
        return {};
    const QString head = name.left(colon);
    const QString argument = name.mid(colon + 1);
    if (head == QLatin1String("utc"))
        return formatTime(argument, t.start);
    if (head == QLatin1String("utcend"))
        return formatTime(argument, t.end);
    if (head == QLatin1String("lutc"))
        return formatTime(argument, t.now);
    bool ok = false;
    // Integer division truncates: "duration:60" of 5430 seconds gives 90.
    const qint64 divisor = argument.toLongLong(&ok);
    if (!ok || divisor <= 0)
        return {};
    if (head == QLatin1String("duration"))
        return QString::number((t.end - t.start) / divisor);
    if (head == QLatin1String("offset"))
        return QString::number((t.now - t.start) / divisor);
    return {};
}

QString fillPlaceholders(const QString& source, const Times& t, const QString& id)
{
    // An optional "$", then 1 to 64 characters other than braces between braces; nested braces
    // never match. The static object is compiled once.
    static const QRegularExpression placeholder(QStringLiteral(R"((\$?)\{([^{}]{1,64})\})"));
    QString out;
    qsizetype from = 0;
    auto it = placeholder.globalMatch(source);
    while (it.hasNext()) {
        const auto match = it.next();
        // Copies the text between matches unchanged.
        out += QStringView(source).mid(from, match.capturedStart() - from);
        const bool dollar = !match.captured(1).isEmpty();
        const QString value = placeholderValue(match.captured(2), dollar, t, id);
        // A null value keeps the whole match, "$" included.
        out += value.isNull() ? match.captured(0) : value;
        from = match.capturedEnd();
    }
    out += QStringView(source).mid(from);
    return out;
}

// "scheme://host:port" of an address; empty when it has none.
QString origin(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || url.scheme().isEmpty())
        return {};
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                        QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
}

bool isHlsPath(const QString& path)
{
    return path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

// The address without its query and fragment, and the query ("?..." or empty).
std::pair<QString, QString> splitQuery(const QString& address)
{
    // The fragment is dropped, and the query keeps its leading "?".
    QString base = address.section(u'#', 0, 0);
    const auto question = base.indexOf(u'?');
    if (question < 0)
        return {base, {}};
    return {base.left(question), base.mid(question)};
}

QStringList flussonicAddress(const QString& live, CatchupKind kind, const Times& t)
{
    auto [base, query] = splitQuery(live);
    const QString last = base.section(u'/', -1);
    if (last == QLatin1String("mpegts") || isHlsPath(last) ||
        last.endsWith(QLatin1String(".ts"), Qt::CaseInsensitive))
        base.chop(last.size() + 1);
    // Something must be left of the stream's name after the host.
    const QUrl url(base);
    if (origin(url).isEmpty() || url.path().section(u'/', -1).isEmpty())
        return {};
    // Plain Flussonic decides from the live address's own last segment; FlussonicTs is never HLS.
    const bool hls =
        kind == CatchupKind::FlussonicHls || (kind == CatchupKind::Flussonic && isHlsPath(last));
    // Joined by hand: the address's own percent signs must not be read as arg() markers.
    const QString n = QString::number(t.start);
    if (hls)
        return {base + QLatin1String("/archive-") + n + u'-' + QString::number(t.end - t.start) +
                QLatin1String(".m3u8") + query};
    return {base + QLatin1String("/timeshift_abs-") + n + QLatin1String(".ts") + query};
}

QStringList xtreamAddresses(const CatchupRequest& r, const Times& t)
{
    const QUrl live(r.liveAddress);
    const QString host = origin(live);
    if (host.isEmpty())
        return {};
    // Only an empty streamId makes the path the source; then the path's user and password replace
    // the request's too.
    QString user = r.user, password = r.password, id = r.streamId;
    if (id.isEmpty()) {
        // .../USER/PASS/ID or .../live/USER/PASS/ID.ext, as the panel's list has them.
        // Split before decoding: an escaped "/" belongs to its part.
        const QStringList parts = live.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
        // Needs at least the three segments USER, PASS and ID.
        if (parts.size() < 3)
            return {};
        const auto part = [&](qsizetype fromEnd) {
            return QUrl::fromPercentEncoding(parts[parts.size() - fromEnd].toUtf8());
        };
        user = part(3);
        password = part(2);
        // Keeps the part before the first dot: "123.ts" gives "123".
        id = part(1).section(u'.', 0, 0);
    }
    static const QRegularExpression idWord(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    if (user.isEmpty() || password.isEmpty() || !idWord.match(id).hasMatch())
        return {};
    // Escaped once for both forms: a "/" or "&" of a password stays in its field.
    user = QString::fromLatin1(QUrl::toPercentEncoding(user));
    password = QString::fromLatin1(QUrl::toPercentEncoding(password));

    QTimeZone zone = QTimeZone::utc();
    if (!r.panelTimeZone.isEmpty()) {
        const QTimeZone named(r.panelTimeZone.trimmed().toLatin1());
        // An unknown zone name falls back to UTC without a note.
        if (named.isValid())
            zone = named;
    }
    const QString start =
        QDateTime::fromSecsSinceEpoch(t.start, zone).toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
    // Rounded up to whole minutes: 5400 seconds gives 90 and 5401 gives 91.
    const qint64 minutes = (t.end - t.start + 59) / 60;
    const QString extension =
        isHlsPath(live.path()) ? QStringLiteral("m3u8") : QStringLiteral("ts");
    const QString m = QString::number(minutes);
    return {host + QLatin1String("/timeshift/") + user + u'/' + password + u'/' + m + u'/' + start +
                u'/' + id + u'.' + extension,
            host + QLatin1String("/streaming/timeshift.php?username=") + user +
                QLatin1String("&password=") + password + QLatin1String("&stream=") + id +
                QLatin1String("&start=") + start + QLatin1String("&duration=") + m};
}

} // namespace

CatchupKind catchupKindFromWord(const QString& word)
{
    // Surrounding spaces and case are ignored; "fs" is another word for "flussonic".
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("default"))
        return CatchupKind::Default;
    if (w == QLatin1String("append"))
        return CatchupKind::Append;
    if (w == QLatin1String("shift"))
        return CatchupKind::Shift;
    if (w == QLatin1String("flussonic") || w == QLatin1String("fs"))
        return CatchupKind::Flussonic;
    if (w == QLatin1String("flussonic-hls"))
        return CatchupKind::FlussonicHls;
    if (w == QLatin1String("flussonic-ts"))
        return CatchupKind::FlussonicTs;
    if (w == QLatin1String("xc"))
        return CatchupKind::Xtream;
    return CatchupKind::None;
}

int catchupDays(const QString& text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    // "7 " gives 7 and 400 gives 366, while "0", "-3", "abc" and "" give 0.
    return ok && days > 0 ? std::min(days, 366) : 0;
}

QStringList catchupAddresses(const CatchupRequest& r)
{
    const Catchup& c = r.settings;
    if (!c.hasArchive() || !r.start.isValid() || !r.end.isValid() || !r.now.isValid())
        return {};
    const qint64 realStart = r.start.toSecsSinceEpoch();
    Times t;
    // The correction is in minutes: -60 moves both start and end 3600 seconds earlier.
    t.start = realStart + qint64(c.correctionMinutes) * 60;
    t.end = r.end.toSecsSinceEpoch() + qint64(c.correctionMinutes) * 60;
    t.now = r.now.toSecsSinceEpoch();
    // A programme yet to begin has nothing kept; one that began before the
    // archive's first day is gone from it.
    if (t.end <= t.start || realStart > t.now || realStart < t.now - qint64(c.days) * 86400)
        return {};

    switch (c.kind) {
    case CatchupKind::None:
        return {};
    case CatchupKind::Default:
        if (c.source.isEmpty())
            return {};
        return {fillPlaceholders(c.source, t, r.catchupId)};
    case CatchupKind::Append:
        if (c.source.isEmpty() || r.liveAddress.isEmpty())
            return {};
        // Joined with no separator, so the source must carry its own "?" or "/".
        return {r.liveAddress + fillPlaceholders(c.source, t, r.catchupId)};
    case CatchupKind::Shift: {
        if (r.liveAddress.isEmpty())
            return {};
        const QString fragment = r.liveAddress.section(u'#', 1);
        const QString base = r.liveAddress.section(u'#', 0, 0);
        // "?" opens a query, "&" joins one; nothing after a query's own "?" or "&".
        QString join = base.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?");
        if (base.endsWith(u'?') || base.endsWith(u'&'))
            join.clear();
        QString out = base + join + QLatin1String("utc=") + QString::number(t.start) +
                      QLatin1String("&lutc=") + QString::number(t.now);
        // Tests the original address, so a bare trailing "#" is kept as "#".
        if (r.liveAddress.contains(u'#'))
            out += u'#' + fragment;
        return {out};
    }
    case CatchupKind::Flussonic:
    case CatchupKind::FlussonicHls:
    case CatchupKind::FlussonicTs:
        return flussonicAddress(r.liveAddress, c.kind, t);
    case CatchupKind::Xtream:
        return xtreamAddresses(r, t);
    }
    // Reached only by a kind value outside the enumerators.
    return {};
}

} // namespace zavrek::server
