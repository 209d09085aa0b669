#pragma once

#include <QString>

class QWebEngineProfile;

// The media-control script (mediascript.js): injected into every document of
// every pane, in a world of its own. It reports the page's media element and
// text-field focus through console messages that start with a prefix drawn
// anew for every run, and carries out the commands of MediaController.
class MediaScript final
{
public:
    MediaScript() = delete;

    // The script's world; no other script of the program or page runs there.
    static quint32 worldId();
    // What every report starts with. Made once per run from the system's random
    // source; pages never see it.
    static const QString& reportPrefix();
    // Adds the script to the profile's scripts (once per profile).
    static void install(QWebEngineProfile* profile);
    // The script as injected, with its prefix.
    static QString source();
};
