#pragma once

#include "base/clock.h"
#include "base/programfolder.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

class Popup;
class PopupStack;
class PopupDesktop;
class TimerRegistry;

// The program's popup host: owns the one popup collection and turns an
// announcement text into a popup with the program's standard look. It is never
// shown; the choices a user could make on it are kept as plain values with the
// same defaults and the same effect on AddPopup.
class PopupHost final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupHost)

public:
    // Check box states.
    enum CheckState
    {
        Unchecked = 0,
        Checked = 1,
        Grayed = 2
    };

    // Runs the load step: creates the collection and the ready-made sample popup.
    PopupHost(const ProgramFolder& folder, PopupDesktop& desktop, const Clock& clock,
              TimerRegistry& timers, QObject* parent = nullptr);
    // Closes every popup window still open, at once.
    ~PopupHost() override;

    // Builds and shows an announcement popup. Never fails towards the caller.
    void addPopup(const QString& msg);

    // The three timing choices (show delay 1..10000 ms, movement 1..100 %, scroll
    // delay 1..200 ms). A value that differs from the stored one is passed on to
    // the collection; an equal one changes nothing; one outside the range is refused.
    void setShowDelay(int value);
    int showDelay() const { return m_showDelay; }
    void setMovementIndex(int value);
    int movementIndex() const { return m_movementIndex; }
    void setScrollDelay(int value);
    int scrollDelay() const { return m_scrollDelay; }

    // The other stored choices, with their click handlers' effects.
    void setSticky(CheckState state) { m_sticky = state; }
    void setBackgroundChoice(int index) { m_backgroundChoice = index; } // 0 gradient, 1 sky
    void setLogoChoice(int index) { m_logoChoice = index; }             // 0 badge, 1 envelope
    // The colour theme's accent: popups added from now on wear it (those shown
    // keep theirs).
    void setAccent(const QColor& accent);
    void setWavChoice(int index) { m_wavChoice = index; } // 0 typing, 1 e-mail, 2 online
    void setDirection(int index);
    void setFading(bool on);
    void setUseParent(bool on);
    void setAutoAdd(bool on);
    // The container for embedded popups: its native handle and inner size in twips.
    void setHolder(std::int64_t handle, const QSizeF& innerTwips);
    void setPopupPosition(bool embed);

    // "Show Default": shows the sample popup and runs its progress.
    void showDefault();

    PopupStack& popups() const { return *m_popups; }
    const std::shared_ptr<Popup>& defaultPopup() const { return m_defaultPopup; }
    bool workingTimerActive() const { return m_workingTimer.isActive(); }
    bool addTimerActive() const { return m_addTimer.isActive(); }
    // Timer handlers, public so they can be driven step by step.
    void onWorkingTick();
    void onAddTick();

    // The pictures of the standard look.
    const QImage& stickyPicture() const { return m_stickyPicture; }
    const QImage& backPicture(int index) const { return m_backPictures[std::size_t(index & 1)]; }
    const QImage& logoPicture(int index) const { return m_logoPictures[std::size_t(index & 1)]; }

    static QString caption() { return QStringLiteral("PopUp Messages Demo"); }

private:
    void buildDefaultPopup();

    const ProgramFolder& m_folder;
    std::unique_ptr<PopupStack> m_popups;
    std::shared_ptr<Popup> m_defaultPopup;

    int m_showDelay = 3000;
    int m_movementIndex = 5;
    int m_scrollDelay = 30;
    CheckState m_sticky = Grayed;
    int m_backgroundChoice = 0;
    int m_logoChoice = 1;
    int m_wavChoice = 2;
    bool m_useParent = false;
    std::int64_t m_holderHandle = 0;
    QSizeF m_holderInner;

    QImage m_stickyPicture;
    std::array<QImage, 2> m_backPictures;
    std::array<QImage, 2> m_logoPictures;
    std::array<QImage, 2> m_closePictures; // released, pressed; none until an accent

    QTimer m_workingTimer;
    QTimer m_addTimer;
};
