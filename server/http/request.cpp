/*
 * Reads a request's target, headers, query fields and cookies by linear scan, and turns a Range
 * header value into byte pairs clipped to a file's size. Header names match without regard to
 * case; query and cookie names match exactly, and the first match wins. parseRanges feeds
 * satisfiableRanges: the first voids the whole header on any malformed part, the second drops only
 * the ranges that don't fit.
 */
#include "http/request.h"

#include <algorithm>

namespace zavrek::server::http {

namespace {

// Returns a pointer into the list itself, which stays valid only while the list is unchanged.
template <typename List>
const typename List::value_type* firstNamed(const List& list, const char* name)
{
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [name](const auto& field) { return field.first == name; });
    return it == list.cend() ? nullptr : &*it;
}

} // namespace

QByteArray Request::rawPath() const
{
    const auto q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray Request::rawQuery() const
{
    const auto q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

bool Request::hasHeader(const char* name) const
{
    return std::any_of(headers.cbegin(), headers.cend(), [name](const auto& field) {
        return field.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QByteArray Request::header(const char* name, qsizetype index) const
{
    for (const auto& [key, value] : headers) {
        // The post-decrement counts matching fields, so index 1 returns the value of the second
        // field with that name.
        if (key.compare(name, Qt::CaseInsensitive) == 0 && index-- == 0)
            return value;
    }
    return {};
}

bool Request::hasParam(const char* name) const
{
    return firstNamed(params, name) != nullptr;
}

QString Request::param(const char* name) const
{
    const auto* field = firstNamed(params, name);
    return field ? field->second : QString();
}

QString Request::cookie(const char* name) const
{
    const auto* field = firstNamed(cookies, name);
    return field ? field->second.trimmed() : QString();
}

Ranges parseRanges(const QByteArray& value)
{
    Ranges out;
    if (!value.startsWith("bytes="))
        return out;
    // Skips the six bytes of "bytes=".
    const QList<QByteArray> parts = value.mid(6).split(',');
    for (QByteArray part : parts) {
        part = part.trimmed();
        const auto dash = part.indexOf('-');
        // One bad or overlong part rejects every range, not just that part.
        if (dash < 0 || part.size() > 40)
            return {};
        const QByteArray first = part.left(dash).trimmed();
        const QByteArray last = part.mid(dash + 1).trimmed();
        bool okFirst = true, okLast = true;
        // An empty side becomes -1: "200-" gives (200, -1) and "-50" gives (-1, 50).
        const qint64 a = first.isEmpty() ? -1 : first.toLongLong(&okFirst);
        const qint64 b = last.isEmpty() ? -1 : last.toLongLong(&okLast);
        if (!okFirst || !okLast || (a < 0 && b < 0) || (first.isEmpty() && last.isEmpty()))
            return {};
        out.append({a, b});
    }
    return out;
}

Ranges satisfiableRanges(const Ranges& asked, qint64 total)
{
    Ranges kept;
    for (auto [first, last] : asked) {
        if (first < 0) { // "bytes=-N": the last N bytes
            if (last <= 0 || total == 0)
                continue;
            // For 1000 bytes, "-50" gives (950, 999), and "-5000" is clipped to (0, 999).
            first = std::max<qint64>(0, total - last);
            last = total - 1;
        } else {
            if (first >= total)
                continue;
            // For 1000 bytes, "200-" and "200-5000" both become (200, 999).
            if (last < 0 || last >= total)
                last = total - 1;
            // A reversed range such as "500-100" is dropped.
            if (last < first)
                continue;
        }
        kept.append({first, last});
    }
    return kept;
}

} // namespace zavrek::server::http
