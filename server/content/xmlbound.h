#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zavrek::server {

// Bounds what an XML document streaming by can make its reader hold. Qt's
// reader keeps a whole text run, tag or comment in memory before it reports it,
// so a guide with one title of a gigabyte would cost that gigabyte however its
// reader cut the title afterwards. Between the document and the reader, this
// leaves out what a text run (or CDATA section) holds past `maxText` bytes, cut
// where a character and any entity reference end, and refuses a tag, comment,
// processing instruction or declaration longer than `maxMarkup` bytes.
class XmlBound final
{
public:
    XmlBound(qsizetype maxText, qsizetype maxMarkup);

    // `piece` with what is past the caps left out; empty with `error` set on
    // markup past its cap (the document is then no use).
    QByteArray pass(QByteArrayView piece, QString* error);

private:
    enum class State
    {
        Text,
        Open, // after '<', until the kind of markup is known
        Tag,
        Comment,
        CData,
        Instruction,
        Declaration,
    };

    bool markupByte(char c, const char before[2], QString* error);
    void toText();

    const qsizetype m_maxText;
    const qsizetype m_maxMarkup;
    State m_state = State::Text;
    qsizetype m_run = 0;
    bool m_dropping = false;
    qsizetype m_entity = -1; // bytes since '&' of an entity reference
    char m_quote = 0;
    int m_brackets = 0;
    QByteArray m_open;
    char m_last[2] = {0, 0};
};

} // namespace zavrek::server
