#pragma once

#include <QList>
#include <QString>

namespace zavrek::server {

enum class Language
{
    Turkish,
    English,
};

// Every text the server's pages show, in both languages, in one table: a page
// asks for a text by its id and gets it in the page's language.
namespace texts {

struct Text
{
    const char* id;
    const char* turkish;
    const char* english;
};

// The whole table, for the tests that hold it to both languages.
const QList<Text>& all();
bool known(const QString& id);
// The text in `lang`. An unknown id is a mistake of ours: it is logged and shown
// as "[id]", so it cannot pass unnoticed.
QString text(const QString& id, Language lang);

} // namespace texts
} // namespace zavrek::server
