#pragma once

#include "content/channel.h"
#include "vocabulary/listsource.h"
#include "weblists/fetch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zavrek::server {

// Keeps the user's lists and their guides: reads the last good copies at start,
// fetches on the refresh interval and on demand, on a thread of its own, and hands
// the gathered channels and guide files to whoever shows them. A fetch that fails
// in any way leaves the list as it was and says why in its status.
class ListManager final
{
public:
    using Log = std::function<void(const QString&)>;

    struct Options
    {
        // Where the last good copies live; empty: in a folder of this run only.
        QString cacheDir;
        int refreshMinutes = 720;
        // Guides change once a day.
        int guideRefreshMinutes = 24 * 60;
        FetchLimits limits;
        // A list's answer and a guide's; 0 takes the readers' own limits.
        qint64 listMaxBytes = 0;
        qint64 guideMaxBytes = 0;
        Log log;
        std::function<void(const ListStatus&)> status;
        // Every enabled list's channels, in the lists' order, each list a section,
        // with a note on each enabled list.
        std::function<void(ChannelList, QList<ListNote>)> install;
        // New notes (a failed try, an unchanged list) for the channels as they are.
        std::function<void(QList<ListNote>)> notes;
        // No list is on: the server's own playlist again.
        std::function<void()> useFile;
        // The guide files of the enabled lists; nullopt with no list on.
        std::function<void(std::optional<QStringList>)> guideFiles;
        // On the lists' thread, between a local list's file being looked at and
        // being read (for tests).
        std::function<void(const QString& listId)> beforeRead;
    };

    explicit ListManager(Options options);
    ~ListManager();
    ListManager(const ListManager&) = delete;
    ListManager& operator=(const ListManager&) = delete;

    // Takes the lists; lists already held keep their channels and are not fetched
    // again unless their address changed. With `wait`, returns once the copies and
    // local files are read and shown (at start, before the first request);
    // fetching goes on in the background either way.
    void setLists(const QList<ListSource>& lists, bool wait = false);
    // Fetches a list again now (empty id: all), in the background.
    void refresh(const QString& id);
    QList<ListStatus> statuses() const;
    // The copy of a guide on the web for a server without user lists (its own
    // playlist names the guide). Empty until it was fetched; asking starts that.
    QString webGuideCopy(const QString& address);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zavrek::server
