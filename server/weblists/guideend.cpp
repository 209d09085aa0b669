/*
 * Follows a guide download piece by piece, without keeping it, to tell whether it ended properly
 * and how large its text grew. The first two bytes decide between counting plain bytes and
 * inflating through a Gunzip limited to maxText. Only the last 256 bytes of text are kept, and
 * complete() looks there for the closing root tag.
 */
#include "weblists/guideend.h"

#include "content/gunzip.h"

#include <utility>

namespace zavrek::server {

namespace {
constexpr qsizetype tailBytes = 256;
}

GuideEnd::GuideEnd(qint64 maxText) : m_maxText(maxText) {}
GuideEnd::~GuideEnd() = default;

void GuideEnd::add(const QByteArray& given)
{
    if (given.isEmpty() || m_broken || tooLarge())
        return;
    QByteArray piece = given;
    if (!m_started) {
        // Two bytes tell gzip; the network may hand them over one at a time.
        m_tail += piece;
        if (m_tail.size() < 2)
            return;
        m_started = true;
        piece = std::exchange(m_tail, {});
        if (Gunzip::isGzip(piece))
            m_gunzip = std::make_unique<Gunzip>(m_maxText);
    }
    if (!m_gunzip) {
        m_plain += piece.size();
        m_tail = (m_tail + piece).right(tailBytes);
        return;
    }
    m_gunzip->feed(piece);
    // Each inflated chunk adds at most its last 256 bytes, and the joined tail is cut back to 256.
    for (QByteArray text = m_gunzip->read(); !text.isEmpty(); text = m_gunzip->read())
        m_tail = (m_tail + text.right(tailBytes)).right(tailBytes);
    m_broken = m_gunzip->state() == Gunzip::State::Broken;
}

bool GuideEnd::tooLarge() const
{
    return m_gunzip ? m_gunzip->state() == Gunzip::State::TooLarge : m_plain > m_maxText;
}

bool GuideEnd::complete() const
{
    if (m_broken || tooLarge() || !m_started || (m_gunzip && !m_gunzip->complete()))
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
