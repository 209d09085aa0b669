#pragma once

#include <QString>
#include <QStringList>

namespace zavrek::protocol {

// What the program reads from the content server's page titles and status texts:
// both sides speak it through these functions alone.

// The words that make the program treat a menu title as a category title. The
// program tests them case-sensitively as substrings.
const QStringList& categoryWords();
bool containsCategoryWord(const QString& text);
// The same text for the eye, but with a zero-width joiner after the first letter
// of every category word, so the program no longer finds any of them.
QString disarmCategoryWords(const QString& text);

// The title a channel click sets:
//   "id=" + id + "*son#baslik=" + name (category words and "?id" disarmed)
// The program opens "/wmp_player2.asp?url=" + the title from its 4th character
// (the server reads the id up to the '*'; from '#' on it is the address's fragment,
// so no part of the name is ever sent), cuts the full-screen video id from the 4th
// character up to "*son" (there is no "?id" in the title), and shows what follows
// "baslik=" as now playing. Without "?id=" the program's outside-location rule
// stays off, which would otherwise send the player page of a short or capitalised
// content-server address to the desktop browser.
QString channelTitle(const QString& id, const QString& name);
// Whether `title`, the channel's title, shows its name as it is (nothing in it had
// to be disarmed).
bool titleShowsName(const QString& id, const QString& name, const QString& title);

// The channel id in a player address's raw query: what follows the first "url="
// (percent-decoded) up to the first '?', '*', '&', '#' or blank.
QString channelIdFromPlayerQuery(const QString& rawQuery);
// The id part of a video id value: up to the first character an id cannot hold.
QString channelIdFromVideoId(const QString& value);

// The ticker's status text: "msg" + text + "url" + link. A "url" inside the text
// is disarmed, since the program cuts the text at the first "url".
QString tickerStatus(const QString& text, const QString& link);
// "color" + r,g,b for a colour "RRGGBB"; empty for anything else.
QString tickerColourTitle(const QString& rrggbb);

bool isHexColour(const QString& text);

} // namespace zavrek::protocol
