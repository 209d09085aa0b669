/*
 * Hands the media controller to the desktop media-control service, with callbacks that raise the
 * main window or close the program, then builds the screen-awake keeper over that controller.
 * s.window, s.playback, s.media and s.mpris must already exist when it runs.
 */
#include "app/ui/mediacontrolswiring.h"

#include "app/chromecontroller.h"
#include "app/ui/appservices.h"
#include "app/ui/mainwindow.h"
#include "desktop/dbusscreenawake.h"
#include "desktop/mprisnowplaying.h"
#include "playback/awakekeeper.h"
#include "playback/mediacontroller.h"
#include "playback/playbackcontroller.h"

void wireMediaControls(AppServices& s)
{
    MainWindow* w = s.window.get();
    PlaybackController* playback = s.playback.get();
    s.media->setSelectionProbe(
        [playback] { return !playback->selectionHolder().text().isEmpty(); });

    s.mpris->setMediaControl(s.media.get());
    s.mpris->setWindowActions(
        [w] {
            // A minimized window is restored before it is shown, raised and focused.
            if (w->isMinimized())
                w->showNormal();
            w->show();
            w->raise();
            w->activateWindow();
        },
        [&s] {
            if (s.chrome && !s.unloaded)
                s.chrome->closeProgram();
        });

    s.awake = std::make_unique<DBusScreenAwake>();
    s.awakeKeeper = std::make_unique<AwakeKeeper>(*s.media, *s.awake);
}
