/*
 * Sorts the first bytes of a list or guide answer into an AnswerKind, and turns a kind that was
 * not expected into a message in both languages. classifyAnswer inflates a gzip start through
 * Gunzip and strips a fixed three-byte prefix and surrounding blanks. It then tests in a fixed
 * order: empty, any control byte, playlist header, JSON bracket, and for a leading '<' the root
 * element that rootElement finds; anything else is Text. answerProblem weighs that kind against
 * whether a guide or a list was asked for.
 */
#include "weblists/answerkind.h"

#include "content/gunzip.h"

namespace zavrek::server {

namespace {

// Only this much is looked at, before and after inflating, so a guide's root element must appear
// within the first 4096 bytes.
constexpr qsizetype headBytes = 4096;

// The start of a gzip stream, inflated; what fails to inflate is taken as binary.
bool inflateHead(const QByteArray& in, QByteArray* out)
{
    // Gunzip gets headBytes as its limit. Only the Broken state counts as failure; in any other
    // state, whatever read() returned is kept as the head.
    Gunzip gunzip(headBytes);
    gunzip.feed(in);
    *out = gunzip.read(headBytes);
    return gunzip.state() != Gunzip::State::Broken;
}

bool startsWithNoCase(const QByteArray& text, const char* prefix)
{
    // Both sides are lowered before comparing; a text shorter than the prefix never matches,
    // because left() returns fewer bytes.
    return text.left(qsizetype(qstrlen(prefix))).toLower() == QByteArray(prefix).toLower();
}

// After the XML declaration, comments and a doctype: the name of the root element.
QByteArray rootElement(const QByteArray& text)
{
    // Each pass skips blanks and then requires '<'. Comments, declarations and doctypes are
    // skipped, and the first other tag gives the name: '  <?xml v?><!-- x --><TV date>' gives
    // 'tv'. Text before a tag, or an unclosed construct, gives an empty name.
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(uchar(text[i])))
            ++i;
        if (i >= text.size() || text[i] != '<')
            return {};
        // Checked before '<!' so that a comment containing '>' is skipped whole.
        if (text.mid(i, 4) == "<!--") {
            const auto end = text.indexOf("-->", i + 4);
            if (end < 0)
                return {};
            i = end + 3;
        } else if (text.mid(i, 2) == "<?" || text.mid(i, 2) == "<!") {
            const auto end = text.indexOf('>', i);
            if (end < 0)
                return {};
            i = end + 1;
        } else {
            // The name ends at a blank, '>' or '/', so '<tv/>' and '<tv date>' both give 'tv'.
            qsizetype j = i + 1;
            while (j < text.size() && !std::isspace(uchar(text[j])) && text[j] != '>' &&
                   text[j] != '/')
                ++j;
            return text.mid(i + 1, j - i - 1).toLower();
        }
    }
    return {};
}

} // namespace

AnswerKind classifyAnswer(const QByteArray& given)
{
    QByteArray head = given.left(headBytes);
    // A gzip start that does not inflate is Binary; otherwise the inflated text replaces the head.
    if (Gunzip::isGzip(head)) {
        QByteArray inflated;
        if (!inflateHead(head, &inflated))
            return AnswerKind::Binary;
        head = inflated;
    }
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    const QByteArray text = head.trimmed();
    // Blanks are trimmed first, so an answer of only whitespace is Empty.
    if (text.isEmpty())
        return AnswerKind::Empty;
    // Control bytes other than blanks: no text format we read has them. A
    // UTF-16 text (a NUL every other byte) is among them: the list reader reads
    // UTF-8 and Windows-1254 only.
    int controls = 0;
    for (const char c : text) {
        const uchar b = uchar(c);
        if (b == 0 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f'))
            ++controls;
    }
    if (controls > 0)
        return AnswerKind::Binary;
    if (startsWithNoCase(text, "#EXTM3U") || startsWithNoCase(text, "#EXTINF"))
        return AnswerKind::Playlist;
    if (text.startsWith('{') || text.startsWith('['))
        return AnswerKind::Json;
    if (text.startsWith('<')) {
        const QByteArray root = rootElement(text);
        if (root == "tv")
            return AnswerKind::Guide;
        // The doctype test catches an HTML page whose root rootElement cannot name, such as one
        // with text before its first tag.
        if (root == "html" || root == "head" || root == "body" || root == "meta" ||
            root == "title" || startsWithNoCase(text, "<!doctype html"))
            return AnswerKind::Html;
        return AnswerKind::Xml;
    }
    return AnswerKind::Text;
}

// Guide is expected for a guide, and Playlist or Text for a list. Every other kind gets a message,
// including Xml, or Guide when a list was asked for: Html for a list names a web page, not a
// channel list.
QString answerProblem(AnswerKind kind, bool forGuide)
{
    if (forGuide && kind == AnswerKind::Guide)
        return {};
    if (!forGuide && (kind == AnswerKind::Playlist || kind == AnswerKind::Text))
        return {};
    const QString ne =
        forGuide ? QStringLiteral("program rehberi") : QStringLiteral("kanal listesi");
    const QString what =
        forGuide ? QStringLiteral("a programme guide") : QStringLiteral("a channel list");
    switch (kind) {
    case AnswerKind::Empty:
        return QStringLiteral("sunucu boş bir yanıt verdi / the server sent an empty answer");
    case AnswerKind::Html:
        return QStringLiteral(
                   "adres %1 yerine bir web sayfası verdi (bir giriş sayfası olabilir) / "
                   "the address gave a web page (perhaps a login page), not %2")
            .arg(ne, what);
    case AnswerKind::Json:
        return QStringLiteral("sunucu %1 yerine bir hata iletisi (JSON) verdi / "
                              "the server sent an error message (JSON), not %2")
            .arg(ne, what);
    case AnswerKind::Binary:
        return QStringLiteral("yanıt metin değil, %1 olamaz / the answer is not text, so not %2")
            .arg(ne, what);
    default:
        return QStringLiteral("yanıt bir %1 değil / the answer is not %2").arg(ne, what);
    }
}

} // namespace zavrek::server
