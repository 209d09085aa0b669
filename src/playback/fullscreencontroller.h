#pragma once

#include "playback/fullscreenview.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

struct ServerBases;
class BrowserPane;
class PaneFallbacks;
class TextHolder;

// Full-screen playback: the full-screen button empties the small player, opens
// the video server's full-screen player page in a window of its own, and the
// small player returns to exactly its previous address when that window closes.
//
// Wiring in the main window: `fullScreenButton`'s click calls enter(). The factory
// creates a FullScreenWindow (panes/ui/fullscreenwindow.h) that reports its
// close through the callback it is given.
class FullScreenController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FullScreenController)

public:
    // `bases`, `selection` (the selection holder) and `factory` must outlive this
    // object; `fallbacks` may be null.
    FullScreenController(const ServerBases& bases, const TextHolder& selection, BrowserPane* player,
                         FullScreenViewFactory factory, PaneFallbacks* fallbacks = nullptr,
                         QObject* parent = nullptr);
    ~FullScreenController() override;

    // The video id: the part of `selection` from just after "?id" plus one
    // character up to the first "*son"; empty whenever that range is empty,
    // reversed or starts beyond the end.
    static QString videoId(const QString& selection);

    // The address the small player is meant to show: a load the program started
    // there may not have replaced the blank page yet, and entering then must not
    // take the blank page for the address to come back to.
    void setPlayerAddress(std::function<QString()> address)
    {
        m_playerAddress = std::move(address);
    }

    // Click of fullScreenButton.
    void enter();
    // Another channel was selected (`playerAddress`: its page in the small
    // player). While the window is open the channel plays there, and closing
    // the window shows the new channel. The small player is not loaded with it
    // (the playback logic leaves it while a window plays: setPlaysElsewhere);
    // should it show a page anyway, it is emptied again.
    void followSelection(const QString& playerAddress);

    const QString& playerLocation() const { return m_playerLocation; }
    bool isOpen() const { return m_viewLife != nullptr; }

private:
    static constexpr char kBlank[] = "about:blank";

    void onClosed();
    void silencePlayer();
    QString windowAddress() const;

    const ServerBases& m_bases;
    const TextHolder& m_selection;
    QPointer<BrowserPane> m_player;
    FullScreenViewFactory m_factory;
    QPointer<PaneFallbacks> m_fallbacks;
    FullScreenView* m_view = nullptr;
    QPointer<QObject> m_viewLife;
    QString m_playerLocation;
    std::function<QString()> m_playerAddress;
};
