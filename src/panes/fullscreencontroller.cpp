/*
 * Opens a full-screen player for the current selection and returns the small player to its page
 * once that window closes. enter() saves and blanks the small player, builds the full-screen
 * address from the video base and an id cut out of the selection, makes the view through the
 * factory when none is alive, and sends the view's pane there. The factory's close callback runs
 * onClosed(), which disposes the view and sends the small player back to the saved address. Each
 * navigation of the small player is announced to the fallbacks first, so a waiting retry does not
 * replace it.
 */
#include "panes/fullscreencontroller.h"

#include "base/serverbases.h"
#include "panes/browserpane.h"
#include "panes/panefallbacks.h"
#include "panes/textholder.h"

FullScreenController::FullScreenController(const ServerBases& bases, const TextHolder& selection,
                                           BrowserPane* player, FullScreenViewFactory factory,
                                           PaneFallbacks* fallbacks, QObject* parent)
    : QObject(parent), m_bases(bases), m_selection(selection), m_player(player),
      m_factory(std::move(factory)), m_fallbacks(fallbacks)
{
}

FullScreenController::~FullScreenController() = default;

QString FullScreenController::videoId(const QString& selection)
{
    // Positions as a text box counts them: from 1, and 0 for "not found".
    const qsizetype p = selection.indexOf(QStringLiteral("?id")) + 1;
    const qsizetype q = selection.indexOf(QStringLiteral("*son")) + 1;
    // Skips the three characters of "?id" and one more. For "x?id=abc*son": p = 2, q = 9, start =
    // 6, length = 3, and mid(5, 3) gives "abc".
    const qsizetype start = p + 4;
    const qsizetype length = q - start;
    // With no "*son", q is 0 and the length is negative, so the id is empty.
    if (length <= 0 || start > selection.size())
        return {};
    return selection.mid(start - 1, length);
}

void FullScreenController::enter()
{
    // While the window is open the small player is already blank; saving its
    // address again would lose the one to go back to.
    if (m_player && !m_viewLife) {
        m_playerLocation = m_player->locationUrl();
        if (m_fallbacks)
            m_fallbacks->programNavigates(m_player);
        m_player->navigate(QStringLiteral("about:blank"));
    }

    const QString address = m_bases.video + QStringLiteral("/video/player_full.asp?video_id=") +
                            videoId(m_selection.text());

    if (!m_viewLife && m_factory) {
        m_view = m_factory([this] { onClosed(); });
        // A view without a lifetime object is dropped, and enter() then stops without navigating.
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

void FullScreenController::onClosed()
{
    // The view is disposed only while its lifetime object is still held; both members are cleared
    // first, so a later enter() makes a new view.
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
