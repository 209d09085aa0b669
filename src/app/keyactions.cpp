/*
 * Turns key-table actions into calls. Media actions go to MediaController, channel actions to
 * ChannelSwitcher, and track changes become player events sent to the media controller's target
 * page. Window actions go to optional hooks. perform's return value tells the caller whether the
 * key was used.
 */
#include "app/keyactions.h"

#include "panes/pagerequest.h"
#include "playback/channelswitcher.h"
#include "playback/mediacontroller.h"

#include <QJsonObject>

KeyActions::KeyActions(ChannelSwitcher& channels, MediaController& media, Hooks hooks)
    : m_channels(channels), m_media(media), m_hooks(std::move(hooks))
{
}

void KeyActions::askPlayer(const char* op)
{
    // Sends a playerEvent request whose JSON names the step, e.g. {"op": "audio"} for the next
    // sound track.
    PageRequest::send(m_media.target(), PageRequest::playerEvent,
                      QJsonObject{{"op", QLatin1String(op)}});
}

bool KeyActions::perform(KeyTable::Action action, QKeyCombination key)
{
    using A = KeyTable::Action;
    using M = MediaController::Action;
    // A missing hook still counts the key as used, so the key does not go on to the focused
    // widget.
    const auto call = [](const std::function<void()>& hook) {
        if (hook)
            hook();
        return true;
    };
    switch (action) {
    case A::PlayPause:
        m_media.perform(M::PlayPause);
        return true;
    case A::ToggleMute:
        m_media.perform(M::ToggleMute);
        return true;
    case A::VolumeUp:
        m_media.perform(M::VolumeUp);
        return true;
    case A::VolumeDown:
        m_media.perform(M::VolumeDown);
        return true;
    case A::NextChannel:
        m_channels.step(1);
        return true;
    case A::PreviousChannel:
        m_channels.step(-1);
        return true;
    case A::TypeDigit:
        // The digit comes from the key code: Qt::Key_7 minus Qt::Key_0 gives 7; the table binds
        // TypeDigit only to Key_0 to Key_9.
        m_channels.typeDigit(key.key() - Qt::Key_0);
        return true;
    case A::EraseDigit:
        m_channels.eraseDigit();
        return true;
    case A::TuneNumber:
        m_channels.commitEntry();
        return true;
    case A::CancelNumber:
        // The switcher's answer is passed on, so a false lets the key go on.
        return m_channels.cancelEntry();
    case A::LastChannel:
        m_channels.last();
        return true;
    case A::ChannelInfo:
        m_channels.showInfo();
        return true;
    case A::NextAudioTrack:
        askPlayer("audio");
        return true;
    case A::NextSubtitleTrack:
        askPlayer("subtitles");
        return true;
    case A::SleepTimer:
        return call(m_hooks.sleepTimer);
    case A::MiniPlayer:
        return call(m_hooks.miniPlayer);
    case A::FullScreen:
        return call(m_hooks.fullScreen);
    case A::Quit:
        return call(m_hooks.quit);
    case A::ListsWindow:
        return call(m_hooks.listsWindow);
    case A::NextRegion:
    case A::PreviousRegion:
        // One hook serves both directions; its argument is true for Shift+F6, the backward step.
        if (m_hooks.stepRegion)
            m_hooks.stepRegion(action == A::PreviousRegion);
        return true;
    case A::ShowAnnouncement:
        return call(m_hooks.showAnnouncement);
    case A::CloseNewestPopup:
        return call(m_hooks.closeNewestPopup);
    // The full-screen window leaves by itself; the focus chain and the focused
    // button are Qt's and the controls' own.
    case A::LeaveFullScreen:
    case A::NextControl:
    case A::PreviousControl:
    case A::PressButton:
        return false;
    }
    // Reached only for a value outside the enum.
    return false;
}
