/*
 * Parses each built-in page template once into literal runs and named holes, then renders it by
 * joining those pieces with the caller's values and the texts of the requested language. For HTML
 * the constructor first drops each line break and the indentation after it, then splits the text
 * at "{{...}}" markers; a style sheet stays one literal piece. named() keeps every parsed template
 * for the life of the process behind a mutex, so the reference it returns stays valid. render()
 * appends to a caller's string after reserving the literal size plus a margin.
 */
#include "content/pagetemplate.h"

#include "content/assets.h"
#include "content/escaping.h"

#include <QMutex>

#include <map>
#include <memory>

namespace zavrek::server {

namespace {

// Each '\n' is dropped together with the spaces and tabs right after it, while blanks before it
// stay: "<ul>\n  <li>" becomes "<ul><li>".
QString withoutLineBreaks(const QString& source)
{
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] != u'\n') {
            out += source[i];
            continue;
        }
        while (i + 1 < source.size() && (source[i + 1] == u' ' || source[i + 1] == u'\t'))
            ++i;
    }
    return out;
}

} // namespace

PageTemplate::PageTemplate(const QString& source, bool html)
{
    const QString text = html ? withoutLineBreaks(source) : source;
    qsizetype at = 0;
    // Only HTML is scanned. An "{{" with no later "}}" ends the scan, and the rest, "{{" included,
    // becomes one literal piece.
    while (html && at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1String("{{"), at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0)
            break;
        if (open > at)
            m_pieces.append({Kind::Literal, text.mid(at, open - at)});
        // The name is not trimmed: "{{ t:x }}" becomes a slot called " t:x ", not a text.
        const QString name = text.mid(open + 2, close - open - 2);
        if (name.startsWith(QLatin1String("t:")))
            m_pieces.append({Kind::Text, name.mid(2)});
        else if (name.startsWith(QLatin1String("j:")))
            m_pieces.append({Kind::JsText, name.mid(2)});
        else
            m_pieces.append({Kind::Slot, name});
        at = close + 2;
    }
    if (at < text.size())
        m_pieces.append({Kind::Literal, text.mid(at)});
    // The sum of literal lengths, so that render can reserve enough room in one step.
    for (const Piece& p : m_pieces)
        m_literalSize += p.kind == Kind::Literal ? p.value.size() : 0;
}

const PageTemplate& PageTemplate::named(const QString& name)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<const PageTemplate>> read;
    QMutexLocker lock(&mutex);
    // operator[] inserts an empty pointer on the first request for a name. The template it then
    // holds never moves, so the returned reference outlives the lock and any later insertions.
    auto& kept = read[name];
    if (!kept) {
        const QByteArray source = assets::builtIn(name);
        if (source.isNull())
            qFatal("page template %s missing from the build", qUtf8Printable(name));
        kept = std::make_unique<const PageTemplate>(QString::fromUtf8(source),
                                                    name.endsWith(QLatin1String(".html")));
    }
    return *kept;
}

void PageTemplate::render(QString& out, Language lang, const Slots& fill) const
{
    out.reserve(out.size() + m_literalSize + 256);
    for (const Piece& p : m_pieces) {
        switch (p.kind) {
        case Kind::Literal:
            out += p.value;
            break;
        case Kind::Text:
            out += texts::text(p.value, lang);
            break;
        case Kind::JsText:
            out += html::jsString(texts::text(p.value, lang));
            break;
        case Kind::Slot:
            // A value wins over a writer of the same name. A slot found in neither is written as
            // nothing, with a warning only.
            if (const auto v = fill.values.constFind(p.value); v != fill.values.constEnd())
                out += *v;
            else if (const auto w = fill.writers.constFind(p.value); w != fill.writers.constEnd())
                (*w)(out);
            else
                qWarning("page template slot %s left empty", qUtf8Printable(p.value));
            break;
        }
    }
}

QString PageTemplate::render(Language lang, const Slots& fill) const
{
    QString out;
    render(out, lang, fill);
    return out;
}

QStringList PageTemplate::slotNames() const
{
    QStringList out;
    for (const Piece& p : m_pieces) {
        if (p.kind == Kind::Slot)
            out << p.value;
    }
    return out;
}

QStringList PageTemplate::textIds() const
{
    QStringList out;
    for (const Piece& p : m_pieces) {
        if (p.kind == Kind::Text || p.kind == Kind::JsText)
            out << p.value;
    }
    return out;
}

} // namespace zavrek::server
