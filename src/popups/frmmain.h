#pragma once

#include "app/clock.h"
#include "app/programfolder.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

class PopUpMessage;
class PopUpMessages;
class PopupDesktop;
class modTimers;

// The program's popup host: owns the one popup collection and turns an
// announcement text into a popup with the program's standard look. It is never
// shown; the choices a user could make on it are kept as plain values with the
// same defaults and the same effect on AddPopup.
class frmMain final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    // Check box states.
    enum CheckState
    {
        Unchecked = 0,
        Checked = 1,
        Grayed = 2
    };

    // Runs the load step: creates the collection and the ready-made sample popup.
    frmMain(const ProgramFolder& folder, PopupDesktop& desktop, const Clock& clock,
            modTimers& timers, QObject* parent = nullptr);
    // Closes every popup window still open, at once.
    ~frmMain() override;

    // Builds and shows an announcement popup. Never fails towards the caller.
    void AddPopup(const QString& msg);

    // The three timing choices (show delay 1..10000 ms, movement 1..100 %, scroll
    // delay 1..200 ms). A value that differs from the stored one is passed on to
    // the collection; an equal one changes nothing; one outside the range is refused.
    void setShowDelay(int value);
    int showDelay() const { return m_scrShowDelay; }
    void setMovementIndex(int value);
    int movementIndex() const { return m_scrMovementIndex; }
    void setScrollDelay(int value);
    int scrollDelay() const { return m_scrScrollDelay; }

    // The other stored choices, with their click handlers' effects.
    void setSticky(CheckState state) { m_chkSticky = state; }
    void setBackgroundChoice(int index) { m_optBackGround = index; } // 0 gradient, 1 sky
    void setLogoChoice(int index) { m_optLogo = index; }             // 0 badge, 1 envelope
    void setWavChoice(int index) { m_optWav = index; }               // 0 typing, 1 e-mail, 2 online
    void setDirection(int index);
    void setFading(bool on);
    void setUseParent(bool on);
    void setAutoAdd(bool on);
    // The container for embedded popups: its native handle and inner size in twips.
    void setHolder(std::int64_t handle, const QSizeF& innerTwips);
    void SetPopupPosition(bool embed);

    // "Show Default": shows the sample popup and runs its progress.
    void ShowDefault();

    PopUpMessages& popups() const { return *m_mobjPopups; }
    const std::shared_ptr<PopUpMessage>& defaultPopup() const { return m_mobjDefault; }
    bool workingTimerActive() const { return m_tmrWorking.isActive(); }
    bool addTimerActive() const { return m_tmrAdd.isActive(); }
    // Timer handlers, public so they can be driven step by step.
    void tmrWorking_Timer();
    void tmrAdd_Timer();

    // The pictures of the standard look.
    const QImage& stickyPicture() const { return m_imgSticky; }
    const QImage& backPicture(int index) const { return m_imgBack[std::size_t(index & 1)]; }
    const QImage& logoPicture(int index) const { return m_imgLogo[std::size_t(index & 1)]; }

    static QString caption() { return QStringLiteral("PopUp Messages Demo"); }

private:
    void BuildDefaultPopup();

    const ProgramFolder& m_folder;
    std::unique_ptr<PopUpMessages> m_mobjPopups;
    std::shared_ptr<PopUpMessage> m_mobjDefault;

    int m_scrShowDelay = 3000;
    int m_scrMovementIndex = 5;
    int m_scrScrollDelay = 30;
    CheckState m_chkSticky = Grayed;
    int m_optBackGround = 0;
    int m_optLogo = 1;
    int m_optWav = 2;
    bool m_chkUseParent = false;
    std::int64_t m_holderHandle = 0;
    QSizeF m_holderInner;

    QImage m_imgSticky;
    std::array<QImage, 2> m_imgBack;
    std::array<QImage, 2> m_imgLogo;

    QTimer m_tmrWorking;
    QTimer m_tmrAdd;
};
