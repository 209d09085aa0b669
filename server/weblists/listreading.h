#pragma once

#include "weblists/listentry.h"

#include <QByteArray>

namespace zavrek::server {

class ListCache;

// Reading the lists that need no fetch: the last good copy of a list on the web,
// and a list that is a local file.
namespace listreading {

qint64 steadyMs();

// A list kept as a .m3u.gz on the web: inflated, up to `maxBytes`; other bytes
// as they are. `ok` false when the compressed list is broken or inflates to more.
QByteArray gunzipList(const QByteArray& bytes, qint64 maxBytes, bool* ok);

// The last good copy of a list on the web into `entry` (up to `maxBytes`,
// inflated or not), or a local list's file.
void readKept(ListEntry& entry, const ListCache& cache, qint64 maxBytes, const ListEntry::Log& log);

// Whether a local list's file is not the one read last (its time or size differ).
bool fileChanged(const ListEntry& entry);

// Called with the list's id once a local list's file is looked at (its time and
// size taken) and before its bytes are read: a test holds the read there to
// change the file under it.
using BeforeRead = std::function<void(const QString& listId)>;

// False when the file could not be used; the channels it gave last stay.
bool readLocal(ListEntry& entry, const ListEntry::Log& log, const BeforeRead& beforeRead = {});

} // namespace listreading

} // namespace zavrek::server
