#pragma once

#include "panes/textholder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>

struct ProgramState;
class BrowserPane;
class ExternalBrowser;
class PaneFallbacks;
class PlaybackView;

// The menu page's title protocol: a menu title becomes the selection `Text1`,
// whose change starts (or stops) playback in the player pane and reloads the
// banner and the ticker; the latest non-category title `Text3` names the
// programme once the player page has loaded; while a video is selected, pages
// of other sites that the banner, centre or player pane reaches go to the
// user's own browser.
//
// Wiring in the main window: construct it after the panes exist and after the
// load has set the server bases; it connects to the panes' signals itself
// (WebBrowser2 title; WebBrowser1/3/5 titles; WebBrowser5 completion). The close
// sequence calls kapat() before it unloads anything.
class PlaybackController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackController)

public:
    struct Panes
    {
        BrowserPane* WebBrowser1 = nullptr; // banner
        BrowserPane* WebBrowser2 = nullptr; // menu
        BrowserPane* WebBrowser3 = nullptr; // centre advertisement
        BrowserPane* WebBrowser4 = nullptr; // announcement reader
        BrowserPane* WebBrowser5 = nullptr; // player
        BrowserPane* altyaziweb = nullptr;  // ticker
    };

    // Same argument order as MessengerIntegration::PublishNowPlaying: first,
    // third, second, fourth, format, enable.
    using PublishNowPlayingFn =
        std::function<void(const QString& first, const QString& third, const QString& second,
                           const QString& fourth, const QString& format, std::int16_t enable)>;

    // `state`, `view` and `browser` must outlive this object; `fallbacks` may be
    // null. `token` draws the random token of the banner address (RandomToken
    // when empty).
    PlaybackController(ProgramState& state, const Panes& panes, PlaybackView& view,
                       ExternalBrowser& browser, PublishNowPlayingFn publish,
                       PaneFallbacks* fallbacks = nullptr, std::function<int()> token = {},
                       QObject* parent = nullptr);
    ~PlaybackController() override;

    // The sixteen words that make a menu title a category title.
    static const QStringList& categoryWords();
    static bool isCategoryTitle(const QString& title);
    // Whether the first 16 characters of `location` sort after `base`, comparing
    // UTF-16 code units, a proper prefix sorting first.
    static bool sortsAfterBase(const QString& location, const QString& base);

    // TitleChange of WebBrowser2.
    void onMenuTitle(const QString& title);
    // NavigateComplete2 of WebBrowser5.
    void onPlayerComplete(const QString& url);
    // TitleChange of WebBrowser1, WebBrowser3 or WebBrowser5.
    void onOutsideLocationCheck(BrowserPane* pane);
    // The close sequence's part: empties the selection, which runs the
    // selection-changed steps once more.
    void kapat();

    TextHolder& Text1() { return m_text1; }
    TextHolder& Text3() { return m_text3; }
    const QString& selection() const { return m_text1.text(); }
    const QString& lastProgrammeTitle() const { return m_text3.text(); }
    bool fullScreenButtonShown() const { return m_fullScreenButtonShown; }

private:
    void onSelectionChanged();
    QString contentUrl(const QString& pathAndQuery) const;
    void navigate(BrowserPane* pane, const QString& url, bool second = false);

    ProgramState& m_state;
    QPointer<BrowserPane> m_wb1, m_wb2, m_wb3, m_wb4, m_wb5, m_ticker;
    PlaybackView& m_view;
    ExternalBrowser& m_browser;
    PublishNowPlayingFn m_publish;
    QPointer<PaneFallbacks> m_fallbacks;
    std::function<int()> m_token;
    // Per pane, the outside address last sent to the user's browser, until the pane
    // loads another address: a page that keeps changing its title opens one window.
    std::map<const BrowserPane*, QString> m_sentOut;
    TextHolder m_text1;
    TextHolder m_text3;
    bool m_fullScreenButtonShown = false;
};
