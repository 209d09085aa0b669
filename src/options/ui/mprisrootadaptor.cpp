/*
 * Attaches to the now-playing object as its child and reports that class's static identity.
 */
#include "options/ui/mprisrootadaptor.h"

#include "options/ui/mprisnowplaying.h"

MprisRootAdaptor::MprisRootAdaptor(MprisNowPlaying* player) : QDBusAbstractAdaptor(player) {}

QString MprisRootAdaptor::identity() const
{
    return MprisNowPlaying::identity();
}
