#include "playback/awakekeeper.h"

#include "playback/mediacontroller.h"

AwakeKeeper::AwakeKeeper(MediaController& media, ScreenAwake& awake, QObject* parent)
    : QObject(parent), m_media(media), m_awake(awake)
{
    connect(&media, &MediaController::changed, this, &AwakeKeeper::update);
    update();
}

AwakeKeeper::~AwakeKeeper()
{
    if (m_hold != ScreenAwake::Hold::None)
        m_awake.hold(ScreenAwake::Hold::None);
}

ScreenAwake::Hold AwakeKeeper::holdFor(const MediaController& media)
{
    const MediaState state = media.state();
    // Waiting is a live stream catching up while it plays: letting go there
    // would blank the screen in the middle of a match.
    const bool playing =
        state.status == MediaState::Status::Playing || state.status == MediaState::Status::Waiting;
    if (!playing)
        return ScreenAwake::Hold::None;
    return state.video ? ScreenAwake::Hold::Screen : ScreenAwake::Hold::System;
}

void AwakeKeeper::update()
{
    const ScreenAwake::Hold wanted = holdFor(m_media);
    if (wanted == m_hold)
        return;
    m_hold = wanted;
    m_awake.hold(wanted);
}
