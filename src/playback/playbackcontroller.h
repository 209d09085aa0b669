#pragma once

#include "base/nowplaying.h"
#include "panes/textholder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

struct ProgramState;
class BrowserPane;
class ExternalBrowser;
class PaneFallbacks;
class PlaybackView;

// The menu page's title protocol: a menu title becomes the selection,
// whose change starts (or stops) playback in the player pane and reloads the
// banner and the ticker; the latest non-category title (the programme title) names the
// programme once the player page has loaded; while a video is selected, pages
// of other sites that the banner, centre or player pane reaches go to the
// user's own browser.
//
// Wiring in the main window: construct it after the panes exist and after the
// load has set the server bases; it connects to the panes' signals itself
// (menuPane title; banner, centre and player panes titles; playerPane completion). The close
// sequence calls closeProgram() before it unloads anything.
class PlaybackController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackController)

public:
    struct Panes
    {
        BrowserPane* banner = nullptr;
        BrowserPane* menu = nullptr;
        BrowserPane* centre = nullptr; // advertisement
        BrowserPane* news = nullptr;   // announcement reader
        BrowserPane* player = nullptr;
        BrowserPane* ticker = nullptr;
    };

    using PublishNowPlayingFn = std::function<void(const NowPlaying& line)>;

    // `state`, `view` and `browser` must outlive this object; `fallbacks` may be
    // null. `token` draws the random token of the banner address (randomToken
    // when empty).
    PlaybackController(ProgramState& state, const Panes& panes, PlaybackView& view,
                       ExternalBrowser& browser, PublishNowPlayingFn publish,
                       PaneFallbacks* fallbacks = nullptr, std::function<int()> token = {},
                       QObject* parent = nullptr);
    ~PlaybackController() override;

    // Whether the selected channel plays in another window (full screen, the mini
    // player): the small player then stays as it is, since a second load there
    // would open a second connection to the stream.
    void setPlaysElsewhere(std::function<bool()> playsElsewhere)
    {
        m_playsElsewhere = std::move(playsElsewhere);
    }

    // The sixteen words that make a menu title a category title.
    static bool isCategoryTitle(const QString& title);
    // Whether the first 16 characters of `location` sort after `base`, comparing
    // UTF-16 code units, a proper prefix sorting first.
    static bool sortsAfterBase(const QString& location, const QString& base);

    // TitleChange of menuPane.
    void onMenuTitle(const QString& title);
    // NavigateComplete2 of playerPane.
    void onPlayerComplete(const QString& url);
    // TitleChange of bannerPane, centrePane or playerPane.
    void onOutsideLocationCheck(BrowserPane* pane);
    // The close sequence's part: empties the selection, which runs the
    // selection-changed steps once more.
    void closeProgram();

    // The player page of a channel's menu title.
    QString playerAddress(const QString& selection) const;

    TextHolder& selectionHolder() { return m_selection; }
    TextHolder& programmeTitleHolder() { return m_programmeTitle; }
    const QString& selection() const { return m_selection.text(); }
    const QString& lastProgrammeTitle() const { return m_programmeTitle.text(); }
    bool fullScreenButtonShown() const { return m_fullScreenButtonShown; }

private:
    void onSelectionChanged();
    QString contentUrl(const QString& pathAndQuery) const;
    void navigate(BrowserPane* pane, const QString& url, bool second = false);

    ProgramState& m_state;
    QPointer<BrowserPane> m_banner, m_menu, m_centre, m_news, m_player, m_ticker;
    PlaybackView& m_view;
    ExternalBrowser& m_browser;
    PublishNowPlayingFn m_publish;
    QPointer<PaneFallbacks> m_fallbacks;
    std::function<int()> m_token;
    std::function<bool()> m_playsElsewhere;
    // Per pane, the outside address last sent to the user's browser, until the pane
    // loads another address: a page that keeps changing its title opens one window.
    std::map<const BrowserPane*, QString> m_sentOut;
    TextHolder m_selection;
    TextHolder m_programmeTitle;
    bool m_fullScreenButtonShown = false;
};
