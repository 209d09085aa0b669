/*
 * Keeps the popup settings and drives a PopUpMessages collection, building popups from the chosen
 * background, logo and sound and handing them to Show. A prepared default popup with a progress
 * bar is shown by ShowDefault, and a 100 ms timer advances its bar. A 3 s timer, started by
 * setAutoAdd, adds a popup on each tick. Setters check ranges before passing values to the
 * collection, and the position follows the direction and whether popups sit inside the holder.
 */
#include "popups/frmmain.h"

#include "app/settingsfiles.h"
#include "popups/popupart.h"
#include "popups/popupdesktop.h"
#include "popups/popupmath.h"
#include "popups/popupmessage.h"
#include "popups/popupmessages.h"

frmMain::frmMain(const ProgramFolder& folder, PopupDesktop& desktop, const Clock& clock,
                 modTimers& timers, QObject* parent)
    : QObject(parent), m_folder(folder)
{
    m_imgSticky = PopupArt::stickyBackground();
    // In AddPopup, an option value of 0 picks index 0 of these arrays and any other value picks
    // index 1.
    m_imgBack = {PopupArt::gradientBackground(), PopupArt::skyBackground()};
    m_imgLogo = {PopupArt::informationLogo(), PopupArt::envelopeLogo()};

    m_mobjPopups = std::make_unique<PopUpMessages>(desktop, clock, timers);
    // Nothing to do on a click of an announcement popup; the connection is kept
    // so the collection's clicks have a receiver.
    connect(m_mobjPopups.get(), &PopUpMessages::PopupMessageClicked, this, [](PopUpMessage*) {});
    // The timing values start from the collection's own, so the setters' "unchanged" checks
    // compare against what it really uses.
    m_scrShowDelay = m_mobjPopups->ShowDelay();
    m_scrMovementIndex = m_mobjPopups->MovementIndex();
    m_scrScrollDelay = m_mobjPopups->ScrollDelay();
    BuildDefaultPopup();

    m_tmrWorking.setInterval(100);
    connect(&m_tmrWorking, &QTimer::timeout, this, &frmMain::tmrWorking_Timer);
    // Started in the constructor; its first tick stops it again if the default popup is not
    // visible.
    m_tmrWorking.start();
    m_tmrAdd.setInterval(3000);
    connect(&m_tmrAdd, &QTimer::timeout, this, &frmMain::tmrAdd_Timer);
}

frmMain::~frmMain()
{
    m_tmrWorking.stop();
    m_tmrAdd.stop();
    m_mobjPopups.reset();
    m_mobjDefault.reset();
}

void frmMain::BuildDefaultPopup()
{
    m_mobjDefault = std::make_shared<PopUpMessage>();
    PopUpMessage& d = *m_mobjDefault;
    d.setBackground(m_imgBack[1]);
    d.setForeColor(0x00FFFFFFu);
    d.setLogo(m_imgLogo[1]);
    d.setWavFile(m_folder.soundFilePath(QStringLiteral("newemail.wav")));
    d.setCaption(QStringLiteral("New Email"));
    d.setMessage(QStringLiteral("You have received\r\n4 new emails.\r\nDownloading..."));
    d.setClickable(true);
    d.setProgressBar(true);
}

void frmMain::AddPopup(const QString& msg)
{
    auto popUp = std::make_shared<PopUpMessage>();
    popUp->setCaption(QStringLiteral("Zavrek"));
    popUp->setMessage(msg);
    popUp->setClickable(false);
    const bool sticky = m_chkSticky == Checked;
    popUp->setSticky(sticky);
    // A sticky popup always gets the sticky background, whatever background option is chosen.
    if (sticky)
        popUp->setBackground(m_imgSticky);
    else
        popUp->setBackground(m_optBackGround == 0 ? m_imgBack[0] : m_imgBack[1]);
    popUp->setLogo(m_optLogo == 0 ? m_imgLogo[0] : m_imgLogo[1]);

    const QStringList fields = SettingsFiles(m_folder).ReadSettingsRecord(2);
    // A sound is attached only when settings record 2 has at least two fields and the second one
    // counts as one; otherwise the popup is silent.
    if (fields.size() >= 2 && SettingsFiles::fieldEqualsOne(fields.at(1))) {
        const char* file = nullptr;
        // Options 0, 1 and 2 each pick a sound; any other value leaves the popup without one.
        switch (m_optWav) {
        case 0:
            file = "type.wav";
            break;
        case 1:
            file = "newemail.wav";
            break;
        case 2:
            file = "yeni_ileti.wav";
            break;
        default:
            break;
        }
        if (file)
            popUp->setWavFile(m_folder.soundFilePath(QString::fromLatin1(file)));
    }
    m_mobjPopups->Show(popUp);
}

void frmMain::setShowDelay(int value)
{
    // Values out of range, such as 0 or 10001, and unchanged values are ignored, so the collection
    // hears only of real changes.
    if (value < 1 || value > 10000 || value == m_scrShowDelay)
        return;
    m_scrShowDelay = value;
    m_mobjPopups->setShowDelay(value);
}

void frmMain::setMovementIndex(int value)
{
    if (value < 1 || value > 100 || value == m_scrMovementIndex)
        return;
    m_scrMovementIndex = value;
    m_mobjPopups->setMovementIndex(value);
}

void frmMain::setScrollDelay(int value)
{
    if (value < 1 || value > 200 || value == m_scrScrollDelay)
        return;
    m_scrScrollDelay = value;
    m_mobjPopups->setScrollDelay(value);
}

void frmMain::setDirection(int index)
{
    m_mobjPopups->setPopUpDirection(index);
    // The position is worked out again for the new direction, inside the holder when a parent
    // handle is set.
    SetPopupPosition(m_mobjPopups->ParentHandle() != 0);
}

void frmMain::setFading(bool on)
{
    m_mobjPopups->setAllowFading(on);
}

void frmMain::setUseParent(bool on)
{
    m_chkUseParent = on;
    SetPopupPosition(on);
}

void frmMain::setAutoAdd(bool on)
{
    if (on)
        m_tmrAdd.start();
    else
        m_tmrAdd.stop();
}

void frmMain::setHolder(std::int64_t handle, const QSizeF& innerTwips)
{
    m_holderHandle = handle;
    m_holderInner = innerTwips;
}

// When embedding, the holder's inner size is rounded to whole units and coordinates are taken
// inside it. Otherwise they come from the desktop's work area: Up starts at the bottom of the work
// area, right-aligned by the message width, and Left starts at its right edge. Down and Right
// always start at the top; a direction not listed leaves the position unchanged.
void frmMain::SetPopupPosition(bool embed)
{
    PopUpMessages& c = *m_mobjPopups;
    c.setParentHandle(embed ? m_holderHandle : 0);
    const int innerWidth = int(popupmath::roundHalfEven(m_holderInner.width()));
    const int innerHeight = int(popupmath::roundHalfEven(m_holderInner.height()));
    const PopupDesktop& d = c.desktop();
    switch (c.PopUpDirection()) {
    case PopUpMessages::Up:
        c.setXPos(embed ? 0 : d.WorkAreaRight() - c.MessageWidth());
        c.setYPos(embed ? innerHeight : d.WorkAreaBottom());
        break;
    case PopUpMessages::Down:
        c.setXPos(embed ? 0 : d.WorkAreaRight() - c.MessageWidth());
        c.setYPos(0);
        break;
    case PopUpMessages::Left:
        c.setXPos(embed ? innerWidth : d.WorkAreaRight());
        c.setYPos(0);
        break;
    case PopUpMessages::Right:
        c.setXPos(0);
        c.setYPos(0);
        break;
    default:
        break;
    }
}

void frmMain::ShowDefault()
{
    m_mobjPopups->Show(m_mobjDefault);
    // Restarting the timer lets the bar move again after it stopped at 100 or while the popup was
    // hidden.
    m_tmrWorking.start();
}

void frmMain::tmrWorking_Timer()
{
    // The bar runs from 2 to 100: at 100 it is set to 1 and then raised to 2, so each ShowDefault
    // starts a new cycle. The timer stops when the popup is hidden or the value reaches 100.
    PopUpMessage& d = *m_mobjDefault;
    if (d.Value() == 100)
        d.setValue(1);
    d.setValue(d.Value() + 1);
    if (!d.Visible() || d.Value() == 100)
        m_tmrWorking.stop();
}

void frmMain::tmrAdd_Timer()
{
    // Each automatic tick adds a popup with an empty message that uses the current settings.
    AddPopup(QString());
}
