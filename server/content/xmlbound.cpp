/*
 * Sits between a streamed XML document and its reader. It copies bytes through and tracks which
 * kind of markup or text the stream is in. The state persists across calls to `pass`, so a piece
 * may end anywhere, even inside a tag, an entity reference or a multi-byte character. Text and
 * CDATA bytes beyond `maxText` are left out. Markup is passed whole until it exceeds `maxMarkup`,
 * which is an error.
 */
#include "content/xmlbound.h"

namespace zavrek::server {

namespace {

// A byte inside a UTF-8 character, not its first.
bool continues(char c)
{
    // Example: 0xA7 & 0xC0 is 0x80, so it is a continuation byte; ASCII and lead bytes give false.
    return (uchar(c) & 0xC0) == 0x80;
}

// Matched byte by byte in the Open state to tell comments and CDATA from other "<!" markup.
const QByteArray commentOpen = "<!--";
const QByteArray cdataOpen = "<![CDATA[";

} // namespace

XmlBound::XmlBound(qsizetype maxText, qsizetype maxMarkup)
    : m_maxText(maxText), m_maxMarkup(maxMarkup)
{
}

QByteArray XmlBound::pass(QByteArrayView piece, QString* error)
{
    QByteArray out;
    out.reserve(std::min<qsizetype>(piece.size(), m_maxText + m_maxMarkup));
    for (const char c : piece) {
        // `m_last` outlives each call, so end sequences such as "-->" or "]]>" are found even when
        // they are split across pieces.
        const char before[2] = {m_last[0], m_last[1]};
        m_last[0] = m_last[1];
        m_last[1] = c;
        switch (m_state) {
        case State::Text:
            if (c == '<') {
                m_state = State::Open;
                m_open = "<";
                m_run = 0;
                out += c;
                continue;
            }
            ++m_run;
            {
                // Cut where a character starts, outside an entity reference (a
                // reference that never ends is cut too, and then refused).
                const bool inside = m_entity >= 0;
                if (c == '&')
                    m_entity = 0;
                else if (inside && (c == ';' || ++m_entity > 64))
                    m_entity = -1;
                // Once set, dropping lasts until the run ends at the next '<'.
                if (!m_dropping && m_run > m_maxText && !inside && !continues(c))
                    m_dropping = true;
            }
            if (!m_dropping)
                out += c;
            continue;
        case State::CData:
            // While dropping, the "]]" was left out, so the whole terminator is written to keep
            // the section closed.
            if (before[0] == ']' && before[1] == ']' && c == '>') {
                if (m_dropping)
                    out += "]]>";
                else
                    out += c;
                toText();
                continue;
            }
            if (!m_dropping && ++m_run > m_maxText && !continues(c))
                m_dropping = true;
            if (!m_dropping)
                out += c;
            continue;
        default:
            out += c;
            if (!markupByte(c, before, error))
                return {};
            continue;
        }
    }
    return out;
}

void XmlBound::toText()
{
    m_state = State::Text;
    m_run = 0;
    m_dropping = false;
    m_entity = -1;
}

bool XmlBound::markupByte(char c, const char before[2], QString* error)
{
    // `m_run` is not reset when Open turns into another markup state, so the cap covers everything
    // after '<'.
    if (++m_run > m_maxMarkup) {
        *error = QStringLiteral("markup longer than %1 bytes").arg(m_maxMarkup);
        return false;
    }
    switch (m_state) {
    case State::Open:
        m_open += c;
        if (m_open == commentOpen) {
            m_state = State::Comment;
            m_last[0] = m_last[1] = 0; // "<!-->" does not end it
        } else if (m_open == cdataOpen) {
            m_state = State::CData;
            // CDATA content counts against `maxText`, so the run count restarts.
            m_run = 0;
            m_dropping = false;
            m_last[0] = m_last[1] = 0;
        } else if (m_open.size() == 2 && c == '?') {
            m_state = State::Instruction;
        } else if (m_open.size() == 2 && c != '!') {
            m_state = State::Tag;
            m_quote = 0;
            if (c == '>')
                toText();
        } else if (!commentOpen.startsWith(m_open) && !cdataOpen.startsWith(m_open)) {
            m_state = State::Declaration;
            m_quote = 0;
            m_brackets = 0;
            if (c == '>')
                toText();
        }
        return true;
    case State::Tag:
    case State::Declaration:
        // A '>' inside a quoted value does not end the markup.
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
        } else if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (m_state == State::Declaration && c == '[') {
            // A DOCTYPE's bracketed internal subset may hold '>', which must not end the
            // declaration.
            ++m_brackets;
        } else if (m_state == State::Declaration && c == ']') {
            --m_brackets;
        } else if (c == '>' && m_brackets <= 0) {
            toText();
        }
        return true;
    case State::Comment:
        if (c == '>' && before[0] == '-' && before[1] == '-')
            toText();
        return true;
    case State::Instruction:
        if (c == '>' && before[1] == '?')
            toText();
        return true;
    default:
        return true;
    }
}

} // namespace zavrek::server
