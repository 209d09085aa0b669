#pragma once

#include "vocabulary/localisedtext.h"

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

// The text in both languages, for words the server keeps before it knows who
// reads them (why a list could not be fetched). Each argument is in both
// languages too; an argument's "%1" stays as it is.
LocalisedText both(const QString& id);
template <typename First, typename... Rest>
LocalisedText both(const QString& id, const First& first, const Rest&... rest)
{
    const LocalisedText bare = both(id);
    return {bare.turkish.arg(first.turkish, rest.turkish...),
            bare.english.arg(first.english, rest.english...)};
}

} // namespace texts
} // namespace zavrek::server
