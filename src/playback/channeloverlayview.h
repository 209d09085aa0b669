#pragma once

#include <QString>

struct ChannelInfo;

// What is drawn over the picture while the user changes channels: the number
// being typed, the banner of the channel that came, a short message.
class ChannelOverlayView
{
public:
    virtual ~ChannelOverlayView() = default;

    // The digits typed so far and the name of the channel they name (empty while
    // unknown or when there is none).
    virtual void showEntry(const QString& digits, const QString& name) = 0;
    // Number, name, logo and the programmes on air now and next. `details`: the
    // user asked for it, the player page adds the stream's figures.
    virtual void showBanner(const ChannelInfo& info, bool details) = 0;
    virtual void showMessage(const QString& text) = 0;
    virtual void hideOverlay() = 0;
};
