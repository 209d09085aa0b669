#pragma once

#include "content/announcements.h"
#include "content/channel.h"
#include "content/guide.h"
#include "content/texts.h"

#include <QString>

namespace zavrek::server {

// Colours the program sent with its theme: "RRGGBB" each.
struct Theme
{
    QString light = QStringLiteral("C6D3F7");
    QString dark = QStringLiteral("105DDE");
};

// The HTML of every page, from its template in assets/ and the texts' table: the
// functions fill in the data. Pure functions of their inputs, so they are
// testable without a server.
namespace pages {

// The number the menu shows for each channel, and by which the program tunes to
// it: tvg-chno where the list gives one, else the place in its own list (1-based).
QList<int> shownNumbers(const ChannelList& channels);

// `currentChannelId`: the channel the program plays, for a reload of the menu; its
// title becomes the page's first title. Empty on the first load.
// `notes`: what is known of each user list's last fetch; a list whose last try
// failed says so under its section heading.
QString menu(const ChannelList& channels, Language lang, const Theme& theme,
             const QString& currentChannelId = {}, const QList<ListNote>& notes = {});
// `channel` null: the id was not found. `streamUrl` is the address the page opens.
// `programmes`: the channel's current and next programmes from the guide, if any.
// `relayUrl`: the same stream through the server's relay, for the page to switch
// to when its scripts may not read the stream's host directly (empty: none).
// `convertConfig`: a JSON object for player-convert.js, which converts what the
// engine cannot decode (empty: the channel is never converted).
QString player(const Channel* channel, const QString& streamUrl, const QString& logoUrl,
               const QString& requestedId, Language lang, bool fullScreen,
               const QList<Programme>& programmes = {}, const QString& relayUrl = {},
               const QString& convertConfig = {});
QString ticker(const QList<Announcements::Item>& items, Language lang, const Theme& theme);
QString announcements(const QList<Announcements::Item>& items);
QString colourSaved();
QString recommendation();
QString banner(Language lang, const Theme& theme, int variant);
// `listHint`: a line on how to add a channel list of one's own.
QString centre(Language lang, const Theme& theme, int channelCount, bool listHint = false);
QString about(Language lang, const Theme& theme);
enum class ErrorPane
{
    Banner,
    Menu,
    Player,
};
QString error(ErrorPane pane, Language lang);
QString notFound();
QString index(const ChannelList& channels);

} // namespace pages
} // namespace zavrek::server
