/*
 * Serves the MPRIS Player interface by forwarding each property read, the Volume write and each
 * transport call to the MprisNowPlaying object that is also its Qt parent. The adaptor keeps no
 * state beyond that pointer; its fixed answers (rate, position, seeking) sit in the header.
 */
#include "desktop/mprisplayeradaptor.h"

#include "desktop/mprisnowplaying.h"

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisNowPlaying* player)
    : QDBusAbstractAdaptor(player), m_player(player)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_player->playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_player->metadata();
}

double MprisPlayerAdaptor::volume() const
{
    return m_player->volume();
}

// The bus value goes through unchanged; this adaptor does no range check of its own.
void MprisPlayerAdaptor::setVolume(double volume)
{
    m_player->setVolume(volume);
}

bool MprisPlayerAdaptor::canControl() const
{
    return m_player->canControl();
}

bool MprisPlayerAdaptor::canStep() const
{
    return m_player->canStep();
}

void MprisPlayerAdaptor::Next()
{
    m_player->next();
}

void MprisPlayerAdaptor::Previous()
{
    m_player->previous();
}

void MprisPlayerAdaptor::Pause()
{
    m_player->pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_player->playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_player->stop();
}

void MprisPlayerAdaptor::Play()
{
    m_player->play();
}
