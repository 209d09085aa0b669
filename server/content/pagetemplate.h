#pragma once

#include "content/texts.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace zavrek::server {

// A page's template or style sheet, built into the server beside the pages'
// scripts ("menu.html", "menu.css"). In a template, "{{name}}" takes a value the
// page fills in, escaped by the page for where it stands; "{{t:id}}" a text of
// the table in the page's language as it is (our texts may hold markup);
// "{{j:id}}" that text as a JavaScript string literal. The pages are sent without
// white space between their tags, so a template's line breaks and the
// indentation after them are dropped. A style sheet is sent as it is.
class PageTemplate final
{
public:
    // Writes a slot's value straight into the page: for the menu's list, of
    // which every copy costs.
    using Writer = std::function<void(QString& out)>;
    struct Slots
    {
        Slots(QHash<QString, QString> v = {}, QHash<QString, Writer> w = {})
            : values(std::move(v)), writers(std::move(w))
        {
        }
        QHash<QString, QString> values;
        QHash<QString, Writer> writers;
    };

    // Built from the template's text; `html` drops its line breaks.
    PageTemplate(const QString& source, bool html);
    Q_DISABLE_COPY_MOVE(PageTemplate)

    // The template called `name`, read once. One that is missing from the build
    // stops the server: no page can be right without it.
    static const PageTemplate& named(const QString& name);

    void render(QString& out, Language lang, const Slots& fill = {}) const;
    QString render(Language lang, const Slots& fill = {}) const;

    // The names of its "{{name}}" fill and the ids of its texts, for the tests.
    QStringList slotNames() const;
    QStringList textIds() const;

private:
    enum class Kind
    {
        Literal,
        Slot,
        Text,
        JsText,
    };
    struct Piece
    {
        Kind kind;
        QString value;
    };
    QList<Piece> m_pieces;
    qsizetype m_literalSize = 0;
};

} // namespace zavrek::server
