/*
 * Answers the player interface's status and metadata reads by passing them on to the now-playing
 * object that owns the adaptor.
 */
#include "options/ui/mprisplayeradaptor.h"

#include "options/ui/mprisnowplaying.h"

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
