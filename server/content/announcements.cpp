/*
 * Turns the operator's announcement text into items and problem notes, picks the one item the page
 * shows, and renders the page body. load() refuses an unreadable or oversized file and otherwise
 * hands its UTF-8 text to parse(). parse() keeps one item per non-comment line, splits off an
 * optional trailing web link, and caps text length and item count, noting each cut in `problems`.
 * shownItem() chooses an item from the clock, and body() escapes each text and ends it with
 * "<BR>". Every function is static and keeps no state between calls.
 */
#include "content/announcements.h"
#include "content/escaping.h"

#include "vocabulary/titlecodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace zavrek::server {

namespace {
// 256 KiB (262144 bytes); load() refuses a larger file outright, giving one problem and no items.
constexpr qint64 maxFileBytes = 256 * 1024;
// parse() stops reading once this many items are kept; later lines are not looked at.
constexpr int maxItems = 200;
// Longer texts are cut to this many characters, with a problem noted.
constexpr int maxTextLength = 500;

bool isWebLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
} // namespace

Announcements::Result Announcements::parse(const QString& text)
{
    Result result;
    // "\r\n" is tried before "\r", so one Windows line end counts as one break and not two.
    const auto lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Drops a byte order mark at the very start, so that a first line of "#..." still counts
        // as a comment.
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        // Tabs and other control characters would become part of an item.
        for (QChar& c : line) {
            // Turns every C0 control character, including the tab, into a space, which
            // simplified() then merges.
            if (c.unicode() < 0x20)
                c = u' ';
        }
        line = line.simplified();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        Item item;
        const auto bar = line.lastIndexOf(QLatin1String(" | "));
        if (bar >= 0) {
            const QString link = line.mid(bar + 3).trimmed();
            if (isWebLink(link)) {
                item.link = link;
                line = line.left(bar).trimmed();
            } else {
                // The line number is 1-based, and the echoed link is cut to 80 characters.
                result.problems << QStringLiteral("line %1: link ignored, not http(s): %2")
                                       .arg(i + 1)
                                       .arg(link.left(80));
                line = line.left(bar).trimmed();
            }
        }
        // A line that held only " | link" leaves no text and gives no item.
        if (line.isEmpty())
            continue;
        if (line.size() > maxTextLength) {
            result.problems << QStringLiteral("line %1: shortened to %2 characters")
                                   .arg(i + 1)
                                   .arg(maxTextLength);
            line = line.left(maxTextLength);
        }
        item.text = line;
        result.items << item;
        // Checked after appending, so exactly maxItems items are kept.
        if (result.items.size() >= maxItems) {
            result.problems
                << QStringLiteral("only the first %1 announcements are used").arg(maxItems);
            break;
        }
    }
    return result;
}

Announcements::Result Announcements::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result r;
        r.problems << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return r;
    }
    // Checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > maxFileBytes) {
        Result r;
        r.problems << QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxFileBytes);
        return r;
    }
    return parse(QString::fromUtf8(file.readAll()));
}

// With rotationMinutes of 0 or less the last item is always shown. Otherwise the clock is cut into
// slots of that length, counted from the epoch, and each slot steps one item further back.
// Example: 3 items, 10 minutes, now 1800 s gives slot 3 and back 0, so index 2; at 2400 s it is
// slot 4 and back 1, so index 1.
QList<Announcements::Item> Announcements::shownItem(const QList<Item>& items, int rotationMinutes,
                                                    const QDateTime& now)
{
    if (items.isEmpty())
        return {};
    qsizetype back = 0;
    if (rotationMinutes > 0) {
        const qint64 slot = now.toSecsSinceEpoch() / (qint64(rotationMinutes) * 60);
        back = qsizetype(slot % items.size());
    }
    return {items.at(items.size() - 1 - back)};
}

QString Announcements::body(const QList<Item>& items)
{
    QString out;
    for (const auto& item : items) {
        // The program stores each item between double quotes and reads it back
        // up to the next one; a straight quote would make the item look new at
        // every poll, so it becomes a typographic one.
        QString text = item.text;
        text.replace(u'"', QChar(0x201D));
        // An apostrophe that html::escape gives as "&#39;" is put back as a plain apostrophe.
        out += html::escape(text).replace(QLatin1String("&#39;"), QLatin1String("'"));
        out += QLatin1String("<BR>");
    }
    return out;
}

} // namespace zavrek::server
