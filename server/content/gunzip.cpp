/*
 * Wraps a zlib inflate stream in Gunzip, which queues fed bytes and hands out inflated data in
 * bounded pieces while counting the total against a cap. feed() keeps the unread tail and adds new
 * bytes to it. read() runs inflate from m_used and advances m_used by what zlib consumed. The
 * state goes from Running to Ended, TooLarge or Broken. needsInput() and complete() read the
 * shared memberEnded flag to tell whether another gzip member may follow. inflateAll() runs the
 * same loop over one buffer.
 */
#include "content/gunzip.h"

#include <zlib.h>

namespace zavrek::server {

struct Gunzip::Stream
{
    Stream()
    {
        // 15 + 32: a gzip or zlib header, whichever it is.
        ok = inflateInit2(&zs, 15 + 32) == Z_OK;
    }
    ~Stream()
    {
        // inflateEnd runs only when inflateInit2 succeeded, since a failed init leaves nothing to
        // free.
        if (ok)
            inflateEnd(&zs);
    }
    z_stream zs{};
    bool ok = false;
    // Set when inflate returns Z_STREAM_END. read() then looks at the next two bytes for another
    // gzip member before it resets the stream.
    bool memberEnded = false;
};

Gunzip::Gunzip(qint64 maxOutput) : m_stream(std::make_unique<Stream>()), m_max(maxOutput)
{
    // When zlib cannot be set up, every read() returns empty at once.
    if (!m_stream->ok)
        m_state = State::Broken;
}

Gunzip::~Gunzip() = default;

bool Gunzip::isGzip(QByteArrayView head)
{
    return head.size() >= 2 && uchar(head[0]) == 0x1f && uchar(head[1]) == 0x8b;
}

void Gunzip::feed(const QByteArray& input)
{
    // The unread tail of earlier input goes in front of the new bytes, so a member split across
    // feeds goes on where it stopped.
    if (m_used < m_input.size())
        m_input = m_input.mid(m_used) + input;
    else
        m_input = input;
    m_used = 0;
}

bool Gunzip::needsInput() const
{
    // After a member, two bytes tell whether another follows.
    return m_state == State::Running &&
           (m_used >= m_input.size() || (m_stream->memberEnded && m_input.size() - m_used < 2));
}

bool Gunzip::complete() const
{
    return m_state == State::Ended || (m_state == State::Running && m_stream->memberEnded);
}

QByteArray Gunzip::read(qsizetype max)
{
    QByteArray out;
    if (m_state != State::Running || max <= 0)
        return out;
    z_stream& zs = m_stream->zs;
    out.resize(max);
    qsizetype filled = 0;
    while (filled < max && m_used < m_input.size()) {
        if (m_stream->memberEnded) {
            // Another member, or what is left is not one and is ignored.
            if (!isGzip(QByteArrayView(m_input).sliced(m_used)) && m_input.size() - m_used >= 2) {
                m_used = m_input.size();
                m_state = State::Ended;
                break;
            }
            if (m_input.size() - m_used < 2)
                break;
            inflateReset(&zs);
            m_stream->memberEnded = false;
        }
        zs.next_in = reinterpret_cast<Bytef*>(m_input.data() + m_used);
        // avail_in is a uInt, so at most 2^30 bytes are offered per call, and the loop offers the
        // rest on its next pass.
        zs.avail_in = uInt(std::min<qsizetype>(m_input.size() - m_used, 1 << 30));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
        zs.avail_out = uInt(max - filled);
        const uInt before = zs.avail_in;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        m_used += qsizetype(before - zs.avail_in);
        // filled comes from the output zlib left free: with max 65536 and avail_out 1000 after the
        // call, filled is 64536.
        filled = max - qsizetype(zs.avail_out);
        if (rc == Z_STREAM_END) {
            m_stream->memberEnded = true;
        } else if (rc == Z_BUF_ERROR) {
            break; // no progress: more input is needed
        } else if (rc != Z_OK) {
            m_state = State::Broken;
            break;
        }
    }
    out.resize(filled);
    m_produced += filled;
    // The cap is checked after a piece is made, so the piece that crosses it is dropped whole.
    // After TooLarge, every later read returns empty.
    if (m_produced > m_max) {
        m_state = State::TooLarge;
        return {};
    }
    return m_state == State::Broken ? QByteArray() : out;
}

QString Gunzip::problem() const
{
    switch (m_state) {
    case State::TooLarge:
        return QStringLiteral("more than %1 bytes when inflated").arg(m_max);
    case State::Broken:
        return QStringLiteral("broken compressed data");
    case State::Running:
        return complete() ? QString() : QStringLiteral("the compressed data ends early");
    case State::Ended:
        break;
    }
    return {};
}

QByteArray Gunzip::inflateAll(const QByteArray& input, qint64 maxOutput, State* state)
{
    Gunzip g(maxOutput);
    g.feed(input);
    QByteArray out;
    // An empty piece ends the loop, whether input ran out, the stream ended or it failed;
    // complete() then tells them apart.
    for (QByteArray piece = g.read(); !piece.isEmpty(); piece = g.read())
        out += piece;
    const bool whole = g.complete();
    if (state)
        *state = whole ? State::Ended : g.state();
    return whole ? out : QByteArray();
}

} // namespace zavrek::server
