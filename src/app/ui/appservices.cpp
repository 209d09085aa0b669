/*
 * Defines the holder's constructor and destructor, and reads the configuration file when asked.
 */
#include "app/ui/appservices.h"

#include "app/chromecontroller.h"
#include "app/keyactions.h"
#include "app/maincontroller.h"
#include "app/themecontroller.h"
#include "app/ui/listsbridge.h"
#include "app/ui/mainwindow.h"
#include "app/ui/qtmessageboxes.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/windowkeys.h"
#include "desktop/dbusscreenawake.h"
#include "desktop/desktopbrowser.h"
#include "desktop/desktopexternalplayer.h"
#include "desktop/mprisnowplaying.h"
#include "desktop/singleinstance.h"
#include "lists/ui/dropcatcher.h"
#include "news/announcementpoller.h"
#include "news/ui/labelannouncementicon.h"
#include "news/ui/lazypopuphost.h"
#include "options/messengerintegration.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/panefallbacks.h"
#include "panes/tickercontroller.h"
#include "playback/awakekeeper.h"
#include "playback/channelswitcher.h"
#include "playback/fullscreencontroller.h"
#include "playback/mediacontroller.h"
#include "playback/playbackcontroller.h"
#include "playback/resumechannel.h"
#include "playback/selectionfollower.h"
#include "playback/sleeptimer.h"
#include "playback/ui/channeloverlay.h"
#include "playback/ui/doubleclickfilter.h"

#include "service/embeddedserver.h"

// Defaulted here, where the headers of every owned type are included, because each std::unique_ptr
// member needs its pointee complete when it is destroyed; the header only forward-declares them.
AppServices::AppServices() = default;
AppServices::~AppServices() = default;

QString AppServices::confText() const
{
    // folder is dereferenced, so it must be set first. A missing or unreadable file gives an empty
    // string, and the bytes are decoded as UTF-8.
    const auto text = readWholeFile(folder->filePath(QStringLiteral("zavrek.conf")));
    return text ? QString::fromUtf8(*text) : QString();
}
