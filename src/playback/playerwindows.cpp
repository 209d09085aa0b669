/*
 * Ties the full-screen and mini windows to the playback controller: both ask it for the selected
 * channel's player page, and its playsElsewhere check asks them whether either is open.
 */
#include "playback/playerwindows.h"

#include "playback/channelswitcher.h"
#include "playback/fullscreencontroller.h"
#include "playback/playbackcontroller.h"

#include <QPointer>

namespace PlayerWindows {

void tie(PlaybackController& playback, FullScreenController& fullScreen, FullScreenController& mini)
{
    // A selection naming no channel gives an empty address.
    auto selectedPage = [&playback] {
        const QString selection = playback.selection();
        return ChannelSwitcher::channelId(selection).isEmpty() ? QString()
                                                               : playback.playerAddress(selection);
    };
    fullScreen.setPlayerAddress(selectedPage);
    mini.setPlayerAddress(selectedPage);
    // QPointer copies let the check outlive the controllers, reading a destroyed one as closed.
    playback.setPlaysElsewhere([full = QPointer<FullScreenController>(&fullScreen),
                                small = QPointer<FullScreenController>(&mini)] {
        return (full && full->isOpen()) || (small && small->isOpen());
    });
}

void follow(const PlaybackController& playback, FullScreenController& fullScreen,
            FullScreenController& mini, const QString& selection)
{
    // Selections without a channel id leave both windows on what they play.
    if (ChannelSwitcher::channelId(selection).isEmpty())
        return;
    const QString page = playback.playerAddress(selection);
    fullScreen.followSelection(page);
    mini.followSelection(page);
}

} // namespace PlayerWindows
