#pragma once

#include <QString>

namespace zavrek {

// A text made into a channel id: lower case, Turkish letters folded to their plain
// forms, anything else outside [a-z0-9._-] one '-', at most maxLength characters,
// no '-' or '.' at either end. Empty when nothing of the text is left.
QString makeChannelId(const QString& text, int maxLength = 40);

// The id of a channel of a user's list: "<list id>.<tvg-id>" when the list gives
// a tvg-id, else "<list id>.u<hash of the address>". The same entry gets the same
// id at every refresh and start, so favourites and recent channels stay; it is
// lower case and made of [a-z0-9._-] only, so it travels in menu titles and
// player addresses as it is (no category word, no "?id=", nothing escaped).
// Two entries of a list may still get one id (a tvg-id given twice): whoever
// gathers the list tells them apart.
QString listChannelId(const QString& listId, const QString& tvgId, const QString& address);

} // namespace zavrek
