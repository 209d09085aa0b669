#pragma once

#include "playback/screenawake.h"

#include <QObject>
#include <QPointer>

class MediaController;

// Holds the screen on while a picture plays and the computer up while sound
// plays; a pause, a stop, an error, the end or an empty player let go.
class AwakeKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AwakeKeeper)

public:
    // `media` and `awake` must outlive this object, which lets go when it goes.
    AwakeKeeper(MediaController& media, ScreenAwake& awake, QObject* parent = nullptr);
    ~AwakeKeeper() override;

    ScreenAwake::Hold current() const { return m_hold; }
    // What the element's state asks for.
    static ScreenAwake::Hold holdFor(const MediaController& media);

private:
    void update();

    MediaController& m_media;
    ScreenAwake& m_awake;
    ScreenAwake::Hold m_hold = ScreenAwake::Hold::None;
};
