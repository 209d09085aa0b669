#include "weblists/guideend.h"

#include <zlib.h>

#include <utility>

namespace zavrek::server {

namespace {
constexpr qsizetype tailBytes = 256;
}

struct GuideEnd::Inflater
{
    Inflater() { ok = inflateInit2(&zs, 15 + 32) == Z_OK; }
    ~Inflater()
    {
        if (ok)
            inflateEnd(&zs);
    }
    z_stream zs{};
    bool ok = false;
    bool ended = false;
};

GuideEnd::GuideEnd() = default;
GuideEnd::~GuideEnd() = default;

void GuideEnd::add(const QByteArray& given)
{
    if (given.isEmpty() || m_broken)
        return;
    QByteArray piece = given;
    if (!m_started) {
        // Two bytes tell gzip; the network may hand them over one at a time.
        m_tail += piece;
        if (m_tail.size() < 2)
            return;
        m_started = true;
        piece = std::exchange(m_tail, {});
        if (uchar(piece[0]) == 0x1f && uchar(piece[1]) == 0x8b) {
            m_inflater = std::make_unique<Inflater>();
            m_broken = !m_inflater->ok;
        }
    }
    if (!m_inflater) {
        m_tail = (m_tail + piece).right(tailBytes);
        return;
    }
    z_stream& zs = m_inflater->zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
    zs.avail_in = uInt(piece.size());
    while (zs.avail_in > 0 && !m_broken) {
        // gzip members after the first (rare) are read on as one stream.
        if (m_inflater->ended) {
            inflateReset(&zs);
            m_inflater->ended = false;
        }
        char buffer[64 * 1024];
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - zs.avail_out);
        if (produced > 0)
            m_tail = (m_tail + QByteArray(buffer, produced).right(tailBytes)).right(tailBytes);
        if (rc == Z_STREAM_END)
            m_inflater->ended = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_in == 0))
            m_broken = true;
        else if (rc == Z_BUF_ERROR)
            break;
    }
}

bool GuideEnd::complete() const
{
    if (m_broken || !m_started || (m_inflater && !m_inflater->ended))
        return false;
    QByteArray tail = m_tail.trimmed();
    // A comment after the root is allowed by XML, and some generators write one.
    while (tail.endsWith("-->")) {
        const auto open = tail.lastIndexOf("<!--");
        if (open < 0)
            return false;
        tail = tail.left(open).trimmed();
    }
    return tail.endsWith("</tv>");
}

} // namespace zavrek::server
