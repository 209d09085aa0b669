/*
 * Gzips text answers in place. apply() skips answers that are not buffers, not 200, small, not
 * text or already encoded; for the rest it adds Accept-Encoding to Vary and compresses only when
 * the client's Accept-Encoding allows gzip. Answers with an ETag go through compressed(), which
 * keeps results keyed by tag and body size in a list bounded in bytes, least recently used first;
 * other answers are compressed anew each time.
 */
#include "http/compression.h"

#include <zlib.h>

namespace zavrek::server::http {

namespace {

// Enough for the compressed menus of a few themes and languages.
constexpr qsizetype keptBytesLimit = 16 * 1024 * 1024;

bool compressibleType(const QByteArray& type)
{
    // Matches by substring, so application/json, application/x-mpegurl and image/svg+xml all
    // count.
    return type.startsWith("text/") || type.contains("json") || type.contains("javascript") ||
           type.contains("xml") || type.contains("mpegurl");
}

QByteArray headerValue(const Fields& headers, const char* name)
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

} // namespace

QByteArray gzip(const QByteArray& data)
{
    z_stream zs{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the most one Z_FINISH call can write, so a single deflate call suffices;
    // the buffer is cut to total_out afterwards.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int result = deflate(&zs, Z_FINISH);
    const auto written = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (result != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

bool acceptsGzip(const QByteArray& acceptEncoding)
{
    for (const QByteArray& item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        // Parameters after ';' are split off: for "gzip;q=0.5" the coding is "gzip" and the loop
        // below reads q=0.5.
        const QByteArray coding = parts.first().trimmed().toLower();
        if (coding != "gzip" && coding != "x-gzip" && coding != "*")
            continue;
        bool refused = false;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray p = parts[i].trimmed().toLower();
            if (p.startsWith("q=")) {
                bool ok = false;
                const double q = p.mid(2).toDouble(&ok);
                // A q that does not parse, or is 0, refuses only this item; "gzip;q=0, *" is still
                // accepted through the "*".
                refused = !ok || q <= 0;
            }
        }
        if (!refused)
            return true;
    }
    return false;
}

void Compressor::apply(const Request& req, Response& res)
{
    // A status of -1 is one left unset, which is sent as 200.
    if (res.kind != Response::Kind::Buffer || (res.status != -1 && res.status != 200) ||
        res.body.size() < minimumBytes || !compressibleType(res.contentType) ||
        !headerValue(res.headers, "Content-Encoding").isEmpty())
        return;
    // Caches between keep both forms apart, whether this client takes gzip or not.
    bool varied = false;
    // Every Vary header found gets Accept-Encoding added; only when there is none is a new one
    // set.
    for (auto& [name, value] : res.headers) {
        if (name.compare("Vary", Qt::CaseInsensitive) == 0) {
            value += ", Accept-Encoding";
            varied = true;
        }
    }
    if (!varied)
        res.setHeader("Vary", "Accept-Encoding");
    if (!acceptsGzip(req.header("Accept-Encoding")))
        return;

    QByteArray etag;
    for (auto& [name, value] : res.headers) {
        if (name.compare("ETag", Qt::CaseInsensitive) == 0) {
            etag = value;
            // Another encoding of the same content: a weak validator, as the
            // content's own tag still revalidates it (W/ is accepted back).
            if (!value.startsWith("W/"))
                value.prepend("W/");
        }
    }
    // etag holds the tag as it was before W/ was added; a tag "abc" on a 5000-byte body gives the
    // key "abc 5000".
    const QByteArray packed =
        etag.isEmpty() ? gzip(res.body)
                       : compressed(etag + ' ' + QByteArray::number(res.body.size()), res.body);
    // On failure the body goes out uncompressed, without Content-Encoding.
    if (packed.isEmpty())
        return;
    res.body = packed;
    res.setHeader("Content-Encoding", "gzip");
}

QByteArray Compressor::compressed(const QByteArray& key, const QByteArray& body)
{
    {
        QMutexLocker lock(&m_mutex);
        for (qsizetype i = 0; i < m_kept.size(); ++i) {
            if (m_kept[i].first == key) {
                // A hit moves to the end, so the front is always the least recently used entry and
                // is evicted first below.
                auto hit = m_kept.takeAt(i);
                m_kept.append(hit);
                return hit.second;
            }
        }
    }
    // Outside the lock: other answers go on meanwhile. Two requests for the same
    // new page may both compress it once; both results are the same.
    QByteArray packed = gzip(body);
    QMutexLocker lock(&m_mutex);
    ++m_compressions;
    // A result larger than the whole 16 MiB budget is returned but not kept, as keeping it would
    // evict everything.
    if (packed.isEmpty() || packed.size() > keptBytesLimit)
        return packed;
    // Another request may have kept the same key while this one compressed unlocked; the entry
    // already kept stays.
    for (const auto& kept : m_kept)
        if (kept.first == key)
            return packed;
    m_kept.append({key, packed});
    m_keptBytes += packed.size();
    // Oldest entries leave until the total fits; the new entry, at most the whole budget, is never
    // the one removed.
    while (m_keptBytes > keptBytesLimit) {
        m_keptBytes -= m_kept.first().second.size();
        m_kept.removeFirst();
    }
    return packed;
}

int Compressor::compressions() const
{
    QMutexLocker lock(&m_mutex);
    return m_compressions;
}

} // namespace zavrek::server::http
