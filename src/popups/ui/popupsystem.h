#pragma once

#include "base/clock.h"
#include "base/programfolder.h"
#include "popups/qtsystemtimers.h"
#include "popups/timerregistry.h"
#include "popups/ui/qtpopupdesktop.h"

#include <QColor>

#include <memory>

class PopupHost;

// The popup host with its real services, as the main window uses it: create it
// when the first announcement asks for a popup, set the show delay, add popups,
// and destroy it when the main window closes (every popup closes at once).
class PopupSystem final
{
    Q_DISABLE_COPY_MOVE(PopupSystem)

public:
    explicit PopupSystem(const ProgramFolder& folder);
    ~PopupSystem();

    // The show-delay control of the host, in ms (1..10000).
    void setShowDelay(int ms);
    void addPopup(const QString& msg);
    // The colour theme's accent for the popups added from now on.
    void setAccent(const QColor& accent);

    PopupHost& host() const { return *m_host; }
    QtPopupDesktop& desktop() { return m_desktop; }

private:
    ProgramFolder m_folder;
    SystemClock m_clock;
    QtPopupDesktop m_desktop;
    QtSystemTimers m_systemTimers;
    TimerRegistry m_registry;
    std::unique_ptr<PopupHost> m_host;
};
