/*
 * Turns a parsed playlist into a list entry's channels. Relative addresses in a web list are
 * resolved against the list's own address, each channel gets an id unique within the list, and the
 * header's guide addresses become web addresses or file paths. The entry is written only when at
 * least one channel was read.
 */
#include "weblists/listchannels.h"

#include "content/guidestore.h"
#include "vocabulary/channelid.h"
#include "vocabulary/redact.h"

#include <QSet>
#include <QUrl>

namespace zavrek::server {

// Header guides come first, then the user's own, trimmed. Blank ones and ones already present are
// skipped.
QStringList ListEntry::guideAddresses() const
{
    QStringList all = headerGuides;
    for (const QString& g : source.guides) {
        if (!g.trimmed().isEmpty() && !all.contains(g.trimmed()))
            all << g.trimmed();
    }
    return all;
}

bool takeChannels(ListEntry& e, const Playlist::Result& result, const QString& origin,
                  const ListEntry::Log& log)
{
    if (result.channels.isEmpty())
        return false;
    const bool web = isWebAddress(origin);
    const QUrl base(origin);
    ChannelList channels;
    channels.reserve(result.channels.size());
    QSet<QString> used;
    used.reserve(result.channels.size());
    for (Channel ch : result.channels) {
        if (web) {
            // Relative addresses of a list on the web are next to the list,
            // not in the server's data folder.
            if (!isWebAddress(ch.url))
                ch.url = base.resolved(QUrl(ch.url)).toString();
            if (!ch.logo.isEmpty() && !isWebAddress(ch.logo))
                ch.logo = base.resolved(QUrl(ch.logo)).toString();
        }
        // Example: two channels with tvg-id "x" at different addresses. The second collides and is
        // named from its address alone. If that id is taken too, -2, -3 and so on are appended
        // until one is free.
        QString id = listChannelId(e.source.id, ch.tvgId, ch.url);
        // A tvg-id given twice (HD and SD of one channel): the address tells
        // them apart, as steadily.
        if (used.contains(id))
            id = listChannelId(e.source.id, QString(), ch.url);
        const QString stem = id;
        for (int n = 2; used.contains(id); ++n)
            id = stem + u'-' + QString::number(n);
        used.insert(id);
        ch.id = id;
        channels << ch;
    }
    e.channels = std::move(channels);
    e.headerGuides.clear();
    for (const QString& address : result.guideAddresses) {
        if (isWebAddress(address)) {
            e.headerGuides << address;
        } else if (web) {
            e.headerGuides << base.resolved(QUrl(address)).toString();
        } else {
            // A local list's relative guides are resolved by GuideStore against the list's path.
            // One that cannot be resolved is logged with its reason and dropped.
            QString why;
            const QString path = GuideStore::resolve(origin, address, &why);
            if (path.isEmpty())
                log(QStringLiteral("list %1: guide %2: %3")
                        .arg(e.source.id, addressForLog(address), why));
            else
                e.headerGuides << path;
        }
    }
    e.status.channels = int(e.channels.size());
    // Only the first five problems of the parse are logged.
    for (const QString& p : result.problems.mid(0, 5))
        log(QStringLiteral("list %1: %2").arg(e.source.id, p));
    return true;
}

} // namespace zavrek::server
