// The announcement page's body, split at "<BR>" into announcements, through the
// poller and the real "news.dat" and archive files.
#include "base/announcementfiles.h"
#include "base/programfolder.h"
#include "base/programstate.h"
#include "base/quotedrecord.h"
#include "fuzzsupport.h"
#include "news/announcementpoller.h"
#include "support/fakeannouncements.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"

#include <QFile>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString body = fuzzText(data, size);
    const ProgramFolder folder(fuzzFolder());
    QFile::remove(folder.filePath(AnnouncementFiles::newsFileName()));
    QFile::remove(folder.filePath(AnnouncementFiles::archiveFileName()));
    // Popups allowed, so that every new announcement shows as one.
    {
        QFile settings(folder.filePath(QStringLiteral("settings.dat")));
        if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        settings.write("\"1\",\"1\",\"0\",\"0\",\"mavi\"\r\n");
    }

    ProgramState state;
    FakeBrowserPane pane;
    FakeAnnouncementIcon icon;
    FakeAnnouncementPopups popups;
    FakePaneTimers timers;
    const QDateTime when(QDate(2026, 3, 15), QTime(16, 56, 55));
    AnnouncementPoller poller(
        state, folder, pane, icon, popups, timers.factory(), [&] { return when; },
        QLatin1Char('.'));
    poller.examineBody(body);

    QStringList shown;
    for (const QString& call : std::as_const(popups.calls)) {
        if (call.startsWith(QStringLiteral("popup ")))
            shown << call.mid(6);
        else
            FUZZ_ASSERT(call == QStringLiteral("delay 10000"));
    }
    // Every announcement shown is a whole non-empty piece of the body between
    // breaks, its character references decoded (so "&lt;BR&gt;" may show as "<BR>").
    const QStringList pieces = body.split(QStringLiteral("<BR>"));
    QStringList decoded;
    for (const QString& piece : pieces)
        decoded << AnnouncementPoller::decodeCharacterReferences(piece.trimmed());
    for (const QString& item : std::as_const(shown)) {
        FUZZ_ASSERT(!item.isEmpty());
        FUZZ_ASSERT(std::any_of(decoded.cbegin(), decoded.cend(), [&](const QString& d) {
            return d.contains(item) || item.contains(d);
        }));
    }
    FUZZ_ASSERT(shown.size() <= pieces.size());
    // A body without a break holds no announcement.
    if (!body.contains(QStringLiteral("<BR>")) && !body.contains(QStringLiteral("<br>")))
        FUZZ_ASSERT(shown.isEmpty());
    // The blinking icon starts exactly when something is new.
    FUZZ_ASSERT(poller.isBlinking() == !shown.isEmpty());

    // The archive holds one record per announcement shown, in order, stamped.
    const auto archive = readWholeFile(folder.filePath(AnnouncementFiles::archiveFileName()));
    QByteArray expected;
    for (const QString& item : std::as_const(shown))
        expected +=
            QuotedRecord::format({AnnouncementPoller::archiveStamp(when, QLatin1Char('.')) + item})
                .toUtf8();
    FUZZ_ASSERT(archive.value_or(QByteArray()) == expected);
    // "news.dat" keeps the last one; it reads back whole unless it holds a quote,
    // which the record syntax cannot carry.
    if (!shown.isEmpty() && !shown.last().contains(QLatin1Char('"')))
        FUZZ_ASSERT(AnnouncementPoller::storedAnnouncement(folder) == shown.last());
    return 0;
}
