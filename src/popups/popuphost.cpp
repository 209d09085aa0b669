/*
 * Builds the announcement popups and passes the user's settings on to a PopupStack. The
 * constructor draws the pictures, creates the collection, copies its timing values as the stored
 * ones and builds the sample popup. That order matters, since the sample takes its pictures from
 * the arrays. addPopup assembles each announcement from the stored choices and a settings record.
 * setPopupPosition recomputes the collection's anchor after a change of direction or parent, and
 * two QTimers drive the sample's progress and the automatic additions.
 */
#include "popups/popuphost.h"

#include "base/settingsfiles.h"
#include "popups/popup.h"
#include "popups/popupart.h"
#include "popups/popupdesktop.h"
#include "popups/popupmath.h"
#include "popups/popupstack.h"

PopupHost::PopupHost(const ProgramFolder& folder, PopupDesktop& desktop, const Clock& clock,
                     TimerRegistry& timers, QObject* parent)
    : QObject(parent), m_folder(folder)
{
    m_stickyPicture = PopupArt::stickyBackground();
    m_backPictures = {PopupArt::gradientBackground(), PopupArt::skyBackground()};
    m_logoPictures = {PopupArt::informationLogo(), PopupArt::envelopeLogo()};

    m_popups = std::make_unique<PopupStack>(desktop, clock, timers);
    // Nothing to do on a click of an announcement popup; the connection is kept
    // so the collection's clicks have a receiver.
    connect(m_popups.get(), &PopupStack::popupClicked, this, [](Popup*) {});
    // Copied so that a setter given the collection's current value changes nothing.
    m_showDelay = m_popups->showDelay();
    m_movementIndex = m_popups->movementIndex();
    m_scrollDelay = m_popups->scrollDelay();
    buildDefaultPopup();

    m_workingTimer.setInterval(100);
    connect(&m_workingTimer, &QTimer::timeout, this, &PopupHost::onWorkingTick);
    // The progress timer runs from construction, while the add timer only starts through
    // setAutoAdd.
    m_workingTimer.start();
    m_addTimer.setInterval(3000);
    connect(&m_addTimer, &QTimer::timeout, this, &PopupHost::onAddTick);
}

void PopupHost::setAccent(const QColor& accent)
{
    // Only the gradient background follows the accent. The sky picture and the sample popup's
    // pictures stay as they were.
    m_backPictures[0] = PopupArt::gradientBackground(accent);
    m_logoPictures = {PopupArt::informationLogo(accent), PopupArt::envelopeLogo(accent)};
    m_closePictures = {PopupArt::closeUp(accent), PopupArt::closeDown(accent)};
}

PopupHost::~PopupHost()
{
    // The timers stop first so no tick reaches a collection that is being destroyed. The
    // collection goes before the sample popup and closes the windows of its items.
    m_workingTimer.stop();
    m_addTimer.stop();
    m_popups.reset();
    m_defaultPopup.reset();
}

void PopupHost::buildDefaultPopup()
{
    m_defaultPopup = std::make_shared<Popup>();
    Popup& d = *m_defaultPopup;
    d.setBackground(m_backPictures[1]);
    d.setForeColor(0x00FFFFFFu);
    d.setLogo(m_logoPictures[1]);
    d.setWavFile(m_folder.soundFilePath(QStringLiteral("newemail.wav")));
    d.setCaption(QStringLiteral("New Email"));
    d.setMessage(QStringLiteral("You have received\r\n4 new emails.\r\nDownloading..."));
    d.setClickable(true);
    d.setProgressBar(true);
}

void PopupHost::addPopup(const QString& msg)
{
    auto popup = std::make_shared<Popup>();
    popup->setCaption(QStringLiteral("Zavrek"));
    popup->setMessage(msg);
    popup->setClickable(false);
    // Only Checked makes a sticky popup; Grayed, the initial state, counts as not sticky.
    const bool sticky = m_sticky == Checked;
    popup->setSticky(sticky);
    if (sticky)
        popup->setBackground(m_stickyPicture);
    else
        popup->setBackground(m_backgroundChoice == 0 ? m_backPictures[0] : m_backPictures[1]);
    popup->setLogo(m_logoChoice == 0 ? m_logoPictures[0] : m_logoPictures[1]);
    popup->setClosePictures(m_closePictures[0], m_closePictures[1]);

    const QStringList fields = SettingsFiles(m_folder).readSettingsRecord(2);
    // A sound is set only when settings record 2 has a second field equal to one. A wav choice
    // outside 0..2 leaves the popup silent.
    if (fields.size() >= 2 && SettingsFiles::fieldEqualsOne(fields.at(1))) {
        const char* file = nullptr;
        switch (m_wavChoice) {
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
            popup->setWavFile(m_folder.soundFilePath(QString::fromLatin1(file)));
    }
    m_popups->show(popup);
}

void PopupHost::setShowDelay(int value)
{
    // For example, 0 and 10001 are refused, and 3000 is ignored while 3000 is stored.
    if (value < 1 || value > 10000 || value == m_showDelay)
        return;
    m_showDelay = value;
    m_popups->setShowDelay(value);
}

void PopupHost::setMovementIndex(int value)
{
    if (value < 1 || value > 100 || value == m_movementIndex)
        return;
    m_movementIndex = value;
    m_popups->setMovementIndex(value);
}

void PopupHost::setScrollDelay(int value)
{
    if (value < 1 || value > 200 || value == m_scrollDelay)
        return;
    m_scrollDelay = value;
    m_popups->setScrollDelay(value);
}

void PopupHost::setDirection(int index)
{
    m_popups->setDirection(index);
    // Repositions at once, and stays embedded if the collection already has a parent handle.
    setPopupPosition(m_popups->parentHandle() != 0);
}

void PopupHost::setFading(bool on)
{
    m_popups->setAllowFading(on);
}

void PopupHost::setUseParent(bool on)
{
    m_useParent = on;
    setPopupPosition(on);
}

void PopupHost::setAutoAdd(bool on)
{
    if (on)
        m_addTimer.start();
    else
        m_addTimer.stop();
}

void PopupHost::setHolder(std::int64_t handle, const QSizeF& innerTwips)
{
    m_holderHandle = handle;
    // Only stored here; it takes effect on the next setPopupPosition.
    m_holderInner = innerTwips;
}

void PopupHost::setPopupPosition(bool embed)
{
    PopupStack& c = *m_popups;
    // Embedded coordinates lie inside the holder's inner area; otherwise they are on the work
    // area, in twips.
    c.setParentHandle(embed ? m_holderHandle : 0);
    const int innerWidth = int(popupmath::roundHalfEven(m_holderInner.width()));
    const int innerHeight = int(popupmath::roundHalfEven(m_holderInner.height()));
    const PopupDesktop& d = c.desktop();
    switch (c.direction()) {
    case PopupStack::Up:
        // Up anchors at the bottom right. With a right edge of 28800 and a message width of 3000,
        // x is 25800 and y is the bottom edge.
        c.setXPos(embed ? 0 : d.workAreaRight() - c.messageWidth());
        c.setYPos(embed ? innerHeight : d.workAreaBottom());
        break;
    case PopupStack::Down:
        c.setXPos(embed ? 0 : d.workAreaRight() - c.messageWidth());
        c.setYPos(0);
        break;
    case PopupStack::Left:
        // Left starts at the right edge and Right at the left edge, both at the top.
        c.setXPos(embed ? innerWidth : d.workAreaRight());
        c.setYPos(0);
        break;
    case PopupStack::Right:
        c.setXPos(0);
        c.setYPos(0);
        break;
    default:
        break;
    }
}

void PopupHost::showDefault()
{
    m_popups->show(m_defaultPopup);
    m_workingTimer.start();
}

void PopupHost::onWorkingTick()
{
    Popup& d = *m_defaultPopup;
    // A finished run of 100 starts over: 100 becomes 1 and then 2 on this tick.
    if (d.value() == 100)
        d.setValue(1);
    d.setValue(d.value() + 1);
    // Stops at 100, or as soon as the sample is no longer shown. showDefault starts it again.
    if (!d.isVisible() || d.value() == 100)
        m_workingTimer.stop();
}

void PopupHost::onAddTick()
{
    // The automatic additions show an empty message.
    addPopup(QString());
}
