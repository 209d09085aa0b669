/*
 * Serves the root MPRIS interface by forwarding CanQuit, CanRaise, Raise and Quit to its
 * MprisNowPlaying parent. Identity is read from a static of that class, not from the instance.
 */
#include "desktop/mprisrootadaptor.h"

#include "desktop/mprisnowplaying.h"

MprisRootAdaptor::MprisRootAdaptor(MprisNowPlaying* player)
    : QDBusAbstractAdaptor(player), m_player(player)
{
}

bool MprisRootAdaptor::canQuit() const
{
    return m_player->canQuit();
}

bool MprisRootAdaptor::canRaise() const
{
    return m_player->canRaise();
}

QString MprisRootAdaptor::identity() const
{
    return MprisNowPlaying::identity();
}

void MprisRootAdaptor::Raise()
{
    m_player->raise();
}

void MprisRootAdaptor::Quit()
{
    m_player->quit();
}
