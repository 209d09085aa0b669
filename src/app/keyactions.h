#pragma once

#include "app/keytable.h"

#include <functional>

class ChannelSwitcher;
class MediaController;

// What the actions of the key table do: the media element's and the channels'
// own here, the windows' through the hooks.
class KeyActions
{
public:
    struct Hooks
    {
        std::function<void()> sleepTimer;
        std::function<void()> miniPlayer;
        std::function<void()> fullScreen;
        std::function<void()> quit;
        std::function<void()> listsWindow;
        std::function<void(bool backwards)> stepRegion;
        std::function<void()> showAnnouncement;
        std::function<void()> closeNewestPopup;
    };

    // `channels` and `media` must outlive this object.
    KeyActions(ChannelSwitcher& channels, MediaController& media, Hooks hooks);

    // Acts on `action` of `key`; returns whether the key was used (a key left goes
    // on to the focused widget).
    bool perform(KeyTable::Action action, QKeyCombination key);

private:
    void askPlayer(const char* op);

    ChannelSwitcher& m_channels;
    MediaController& m_media;
    Hooks m_hooks;
};
