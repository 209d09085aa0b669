#include "playback/fullscreencontroller.h"

#include "base/browserpane.h"
#include "base/serverbases.h"
#include "panes/panefallbacks.h"
#include "panes/textholder.h"

FullScreenController::FullScreenController(const ServerBases& bases, const TextHolder& selection,
                                           BrowserPane* player, FullScreenViewFactory factory,
                                           PaneFallbacks* fallbacks, QObject* parent)
    : QObject(parent), m_bases(bases), m_selection(selection), m_player(player),
      m_factory(std::move(factory)), m_fallbacks(fallbacks)
{
    // The engine can finish a load it had already begun after the blank page that
    // was asked for later, or drop that blank page: the small player would play
    // beside the window. A page that arrives there while the window is open goes.
    if (m_player)
        connect(m_player, &BrowserPane::navigateComplete2, this, [this](const QString& url) {
            if (isOpen() && url != QLatin1String(kBlank))
                silencePlayer();
        });
}

FullScreenController::~FullScreenController() = default;

QString FullScreenController::videoId(const QString& selection)
{
    // Positions as a text box counts them: from 1, and 0 for "not found".
    const qsizetype p = selection.indexOf(QStringLiteral("?id")) + 1;
    const qsizetype q = selection.indexOf(QStringLiteral("*son")) + 1;
    const qsizetype start = p + 4;
    const qsizetype length = q - start;
    if (length <= 0 || start > selection.size())
        return {};
    return selection.mid(start - 1, length);
}

QString FullScreenController::windowAddress() const
{
    return m_bases.video + QStringLiteral("/video/player_full.asp?video_id=") +
           videoId(m_selection.text());
}

void FullScreenController::enter()
{
    // The small player stops and its address is kept to come back to. With the
    // window already open the user may have picked another channel meanwhile:
    // that one now plays in the small player, so it stops too and becomes the
    // address to return to. A player that is still blank keeps the saved one.
    const QString blank = QLatin1String(kBlank);
    if (m_player) {
        QString location = m_player->locationUrl();
        if ((location.isEmpty() || location == blank) && m_playerAddress)
            location = m_playerAddress();
        if (!m_viewLife || (!location.isEmpty() && location != blank)) {
            m_playerLocation = location;
            if (m_fallbacks)
                m_fallbacks->programNavigates(m_player);
            m_player->navigate(blank);
        }
    }

    const QString address = windowAddress();

    if (!m_viewLife && m_factory) {
        m_view = m_factory([this] { onClosed(); });
        m_viewLife = m_view ? m_view->lifetimeObject() : nullptr;
        if (!m_viewLife)
            m_view = nullptr;
    }
    if (!m_viewLife)
        return;
    if (BrowserPane* pane = m_view->pane())
        pane->navigate(address);
    m_view->showAndFocus();
}

void FullScreenController::followSelection(const QString& playerAddress)
{
    if (!m_viewLife)
        return;
    m_playerLocation = playerAddress;
    // Not loaded with the new channel (a second connection to its stream), but
    // still silent should the blank page asked for on entering have been lost.
    silencePlayer();
    const QString address = windowAddress();
    if (BrowserPane* pane = m_view->pane())
        pane->navigate(address);
}

void FullScreenController::silencePlayer()
{
    if (!m_player || m_player->locationUrl() == QLatin1String(kBlank))
        return;
    if (m_fallbacks)
        m_fallbacks->programNavigates(m_player);
    m_player->navigate(QLatin1String(kBlank));
}

void FullScreenController::onClosed()
{
    FullScreenView* view = m_viewLife ? m_view : nullptr;
    m_view = nullptr;
    m_viewLife = nullptr;
    if (view)
        view->dispose();
    if (m_player) {
        if (m_fallbacks)
            m_fallbacks->programNavigates(m_player);
        m_player->navigate(m_playerLocation);
    }
}
