/*
 * Turns the menu pane's titles into playback. Each title goes into the selection holder, whose
 * change handler hides the player and announcement panes, loads the player page when the title
 * holds "id=", and reloads the banner with a new token. Non-category titles also become the
 * programme title, whose caption is shown and published once the player pane finishes a player
 * page. While a channel is selected, a title change in the banner, centre or player pane sends a
 * location that sorts after the content base to the user's browser and steps the pane back.
 */
#include "playback/playbackcontroller.h"

#include "vocabulary/titlecodec.h"

#include "base/browserpane.h"
#include "base/programstate.h"
#include "base/randomtoken.h"
#include "panes/externalbrowser.h"
#include "panes/panefallbacks.h"
#include "playback/playbackview.h"

#include <algorithm>

namespace {

// Each step of the selection handling stands on its own: whatever one of them
// runs into, the next one still runs.
template <typename Step> void attempt(Step&& step)
{
    // Every exception is swallowed, so a failing step neither stops the later steps nor leaves
    // onSelectionChanged.
    try {
        step();
    } catch (...) {
    }
}

// In a programme title, the programme's caption follows this marker.
const QString kCaptionMarker = QStringLiteral("baslik=");

} // namespace

PlaybackController::PlaybackController(ProgramState& state, const Panes& panes, PlaybackView& view,
                                       ExternalBrowser& browser, PublishNowPlayingFn publish,
                                       PaneFallbacks* fallbacks, std::function<int()> token,
                                       QObject* parent)
    : QObject(parent), m_state(state), m_banner(panes.banner), m_menu(panes.menu),
      m_centre(panes.centre), m_news(panes.news), m_player(panes.player), m_ticker(panes.ticker),
      m_view(view), m_browser(browser), m_publish(std::move(publish)), m_fallbacks(fallbacks),
      m_token(token ? std::move(token) : std::function<int()>(randomToken))
{
    // The holder calls back here when its text changes, so onMenuTitle and closeProgram reach
    // onSelectionChanged through it.
    m_selection.setChangeHandler([this] { onSelectionChanged(); });

    if (m_menu)
        connect(m_menu, &BrowserPane::titleChange, this, &PlaybackController::onMenuTitle);
    if (m_player)
        connect(m_player, &BrowserPane::navigateComplete2, this,
                &PlaybackController::onPlayerComplete);
    for (BrowserPane* pane : {panes.banner, panes.centre, panes.player}) {
        if (!pane)
            continue;
        connect(pane, &BrowserPane::titleChange, this,
                [this, pane] { onOutsideLocationCheck(pane); });
        // A load of any other address ends the pane's entry, so the same outside page reached
        // later is sent again; a load of the address just sent keeps it.
        connect(pane, &BrowserPane::navigateComplete2, this, [this, pane](const QString& url) {
            const auto it = m_sentOut.find(pane);
            if (it != m_sentOut.end() && it->second != url)
                m_sentOut.erase(it);
        });
    }
}

PlaybackController::~PlaybackController() = default;

bool PlaybackController::isCategoryTitle(const QString& title)
{
    const QStringList& words = zavrek::protocol::categoryWords();
    // True as soon as one word occurs anywhere in the title, matched case-sensitively; an empty
    // word list makes no title a category.
    return std::any_of(words.begin(), words.end(), [&](const QString& word) {
        return title.contains(word, Qt::CaseSensitive);
    });
}

bool PlaybackController::sortsAfterBase(const QString& location, const QString& base)
{
    const QStringView head = QStringView(location).left(16);
    const qsizetype common = std::min(head.size(), base.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = head[i].unicode();
        const char16_t b = base[i].unicode();
        if (a != b)
            return a > b;
    }
    // Equal over the shorter length: the shorter text sorts first.
    return head.size() > base.size();
}

QString PlaybackController::contentUrl(const QString& pathAndQuery) const
{
    return m_state.bases.content + pathAndQuery;
}

void PlaybackController::navigate(BrowserPane* pane, const QString& url, bool second)
{
    if (!pane)
        return;
    if (m_fallbacks)
        m_fallbacks->programNavigates(pane);
    if (second)
        pane->navigate2(url);
    else
        pane->navigate(url);
}

QString PlaybackController::playerAddress(const QString& selection) const
{
    // The first three characters go whatever they are, wherever "id=" stands.
    return contentUrl(QStringLiteral("/wmp_player2.asp?url=") + selection.mid(3));
}

void PlaybackController::onMenuTitle(const QString& title)
{
    // A category title still becomes the selection; it only leaves the programme title as it was.
    m_selection.setText(title); // the selection-changed steps run inside this call
    if (isCategoryTitle(title))
        return;
    m_programmeTitle.setText(title);
}

void PlaybackController::onSelectionChanged()
{
    const QString selection = m_selection.text();

    attempt([&] {
        if (m_news)
            m_news->setVisible(false);
    });
    attempt([&] { m_view.setAnnouncementFrameVisible(false); });
    attempt([&] {
        if (m_player)
            m_player->setVisible(false);
    });
    attempt([&] { m_view.setPlayerFrameVisible(false); });

    // Other titles, and the empty one closeProgram sets, leave the panes hidden and only reload
    // the banner.
    if (selection.contains(QStringLiteral("id="))) {
        const QString blank = QStringLiteral("about:blank");
        attempt([&] { navigate(m_centre, blank); });
        attempt([&] { navigate(m_news, blank); });
        attempt([&] {
            if (m_player) {
                m_player->zOrder();
                m_player->setVisible(true);
            }
        });
        attempt([&] {
            // With no hook the player always loads; while another window plays, the pane is shown
            // but keeps its old page.
            if (!m_playsElsewhere || !m_playsElsewhere())
                navigate(m_player, playerAddress(selection), true);
        });
        attempt([&] { m_view.setPlayerFrameVisible(true); });
        attempt([&] {
            if (m_ticker)
                m_ticker->refresh();
        });
    }

    // Runs for every selection change, channel or not, each time with a new number from m_token.
    attempt([&] {
        navigate(m_banner,
                 contentUrl(QStringLiteral("/reklamgoster_728_v35.asp?zavrekreklam=1&a=") +
                            QString::number(m_token())));
    });
}

void PlaybackController::onPlayerComplete(const QString& url)
{
    // Hidden first on every load, then shown only for a player page, so any other page the pane
    // reaches drops the button.
    m_view.setFullScreenButtonShown(false);
    m_fullScreenButtonShown = false;
    if (url.contains(QStringLiteral("wmp_player2"))) {
        m_view.setFullScreenButtonShown(true);
        m_fullScreenButtonShown = true;
    }

    const QString& title = m_programmeTitle.text();
    const qsizetype at = title.indexOf(kCaptionMarker);
    // No marker in the programme title: the caption and the published line stay as they were.
    if (at < 0)
        return;
    // Everything after the marker is the caption: a title ending "baslik=Evening News" gives
    // "Evening News".
    const QString caption = title.mid(at + kCaptionMarker.size());
    m_view.setNowPlayingCaption(caption);

    if (!m_publish)
        return;
    m_publish(NowPlaying::forSetting(m_state.showNowPlaying, caption));
}

void PlaybackController::onOutsideLocationCheck(BrowserPane* pane)
{
    // Checks run only while the selection holds "?id=", which asks for a '?' that the "id=" test
    // starting playback does not.
    if (!pane || !m_selection.text().contains(QStringLiteral("?id=")))
        return;
    const QString location = pane->locationUrl();
    // The program's own offline page is no site of anyone else's.
    if (PaneFallbacks::isOfflinePage(location) || !sortsAfterBase(location, m_state.bases.content))
        return;
    // The user's browser takes only web addresses; the pane goes back either way,
    // so that no page of another site stays in the program's panes.
    auto& sent = m_sentOut[pane];
    // A location already sent is not opened again; when the browser refuses it nothing is
    // recorded, so the next title change tries again.
    if (sent != location && m_browser.open(location))
        sent = location;
    if (m_fallbacks)
        m_fallbacks->programNavigates(pane);
    pane->goBack();
}

void PlaybackController::closeProgram()
{
    m_selection.setText(QString());
}
