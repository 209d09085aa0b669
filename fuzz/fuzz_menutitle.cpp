// The menu page's title protocol: whatever titles a page sets, the selection, the
// player address, the programme title, the outside-location check and the video id
// follow from them as the protocol says.
#include "base/programstate.h"
#include "fuzzsupport.h"
#include "playback/fullscreencontroller.h"
#include "playback/playbackcontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakeplaybackviews.h"
#include "support/fakes.h"

#include <string_view>

namespace {
const QString kBase = QStringLiteral("http://content.test");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One title per line; a line starting with TAB is a location the banner pane reaches.
    const QStringList lines = fuzzText(data, size).split(QLatin1Char('\n'));
    if (lines.size() > 64)
        return 0;

    ProgramState state;
    state.bases.content = kBase;
    state.showNowPlaying = QStringLiteral("1");
    FakeBrowserPane banner, menu, centre, news, player, ticker;
    FakePlaybackView view;
    FakeExternalBrowser browser;
    QString published;
    PlaybackController controller(
        state, {&banner, &menu, &centre, &news, &player, &ticker}, view, browser,
        [&](const NowPlaying& line) { published = line.second; }, nullptr, [] { return 7; });

    QString programmeTitle;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('\t'))) {
            const QString location = line.mid(1);
            const qsizetype before = browser.opened.size();
            banner.setLocation(location);
            banner.emitTitle(QStringLiteral("x"));
            // The first 16 UTF-16 code units against the base, as plain code units.
            const QStringView head = QStringView(location).left(16);
            const bool after = std::u16string_view(head.utf16(), std::size_t(head.size())) >
                               std::u16string_view(reinterpret_cast<const char16_t*>(kBase.utf16()),
                                                   std::size_t(kBase.size()));
            FUZZ_ASSERT(PlaybackController::sortsAfterBase(location, kBase) == after);
            const bool out = controller.selection().contains(QStringLiteral("?id=")) && after;
            // Only an outside address is sent out, and never one of the content server.
            FUZZ_ASSERT(browser.opened.size() <= before + 1);
            if (browser.opened.size() == before + 1)
                FUZZ_ASSERT(out && browser.opened.last() == location);
            if (!out)
                FUZZ_ASSERT(browser.opened.size() == before);
            continue;
        }

        player.clearLog();
        const bool changed = line != controller.selection();
        menu.emitTitle(line);
        FUZZ_ASSERT(controller.selection() == line);
        if (!PlaybackController::isCategoryTitle(line))
            programmeTitle = line;
        FUZZ_ASSERT(controller.lastProgrammeTitle() == programmeTitle);

        const QStringList went = player.navigations();
        // The same title again changes nothing, as typing the same text into a box.
        if (changed && line.contains(QStringLiteral("id="))) {
            FUZZ_ASSERT(went.size() == 1);
            FUZZ_ASSERT(went[0] == kBase + QStringLiteral("/wmp_player2.asp?url=") + line.mid(3));
        } else {
            FUZZ_ASSERT(went.isEmpty());
        }

        // The player page has loaded: the caption is what follows "baslik=".
        const QString captionBefore = view.nowPlaying;
        player.emitComplete(kBase + QStringLiteral("/wmp_player2.asp"));
        const qsizetype at = programmeTitle.indexOf(QStringLiteral("baslik="));
        FUZZ_ASSERT(view.nowPlaying == (at < 0 ? captionBefore : programmeTitle.mid(at + 7)));
        if (at >= 0)
            FUZZ_ASSERT(published == view.nowPlaying);

        // The full-screen video id stands between "?id=" and "*son". Positions count
        // from 1 with 0 for "not found", so without "?id" it starts at the 4th character.
        const QString id = FullScreenController::videoId(line);
        const qsizetype p = line.indexOf(QStringLiteral("?id"));
        const qsizetype q = line.indexOf(QStringLiteral("*son"));
        const qsizetype from = p < 0 ? 3 : p + 4;
        if (q > from && from <= line.size())
            FUZZ_ASSERT(id == line.mid(from, q - from));
        else
            FUZZ_ASSERT(id.isEmpty());
    }
    return 0;
}
