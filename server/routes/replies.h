#pragma once

#include "content/channel.h"
#include "content/menucache.h"
#include "content/pages.h"
#include "http/request.h"
#include "http/response.h"

#include <QString>

#include <optional>

namespace zavrek::server::routes {

// A page of the program's panes, never kept.
void sendHtml(http::Response& res, const QString& html, int status = 200);
// A kept page: the engine keeps it too and asks again with If-None-Match.
void sendKept(http::Response& res, const MenuCache::Answer& page);
// A script or a JSON answer with its validator: 304 when the client has it.
// `extra`: headers that go with the answer, 304 or not.
void sendTagged(const http::Request& req, http::Response& res, const QByteArray& etag,
                const QByteArray& body, const QByteArray& type, const http::Fields& extra = {});

// The menu's language folder, remembered in a cookie; before the menu has been
// loaded, the engine's Accept-Language (which follows the user's locale) decides,
// Turkish only for a Turkish locale, as the program picks its menu folder.
Language pageLanguage(const http::Request& req);
// The colours the user picked last, from their cookie.
Theme themeFromCookie(const http::Request& req);
// An address of the playlist as the player opens it: relative ones live under /data/.
QString publicAddress(const QString& url);

// The channel of that id, if the list has it (ids are unique within a list).
std::optional<Channel> findChannel(const ChannelList& channels, const QString& id);
// A provider's address, not a file of the data folder.
bool isRemote(const Channel& channel);

} // namespace zavrek::server::routes
