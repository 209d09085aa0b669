#pragma once

#include "content/playlist.h"
#include "weblists/listentry.h"

namespace zavrek::server {

// The channels of a list as read, into `entry`: each with an id of its own that
// stays the same across refreshes, addresses of a list on the web made whole, and
// the guides its header names. False (and `entry` untouched) when it has none.
bool takeChannels(ListEntry& entry, const Playlist::Result& result, const QString& origin,
                  const ListEntry::Log& log);

} // namespace zavrek::server
