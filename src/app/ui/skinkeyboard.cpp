/*
 * Gives the skinned main window its keyboard reach and its screen-reader names. The constructor
 * does several things: it registers the accessibility factory, gives the ticker, the news icon and
 * the colour panel their roles, lets Tab reach the news icon, the panel's close box and the
 * sliders, and watches each page view for new children. nameControls fills names and descriptions
 * from the tables by object name. orderTabs lays the Tab chain again, queued and at most once per
 * burst, whenever a page view gains a child. regionEntry gives each region's first widget for
 * stepRegion and focusRegion, and eventFilter turns a button-pressing key on the watched labels
 * into their click signal.
 */
#include "app/ui/skinkeyboard.h"

#include "app/ui/colourpanel.h"
#include "app/ui/focusring.h"
#include "app/ui/mainwindow.h"
#include "app/ui/picturebutton.h"
#include "app/ui/skinaccessible.h"
#include "panes/ui/webenginepane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWebEngineView>

namespace {

// True when inner is outer or lies inside it; false when either is null, so a null focus or a
// region with no widget never matches.
bool holds(const QWidget* outer, const QWidget* inner)
{
    return outer && inner && (outer == inner || outer->isAncestorOf(inner));
}

// One row: the object name looked up with findChild, then its Turkish and English text as UTF-8.
struct Names
{
    const char* object;
    const char* turkish;
    const char* english;
};

// The skin's controls by object name. Buttons that show a text ("Seçenekler",
// "Tam Ekran") are read by that text, as they are seen.
constexpr Names kNames[] = {
    {"aboutButton", "Hakkında", "About"},
    {"minimiseButton", "Simge durumuna küçült", "Minimise"},
    {"closeButton", "Kapat", "Close"},
    {"themeLeftArrow", "Önceki renk teması", "Previous colour theme"},
    {"themeRightArrow", "Sonraki renk teması", "Next colour theme"},
    {"newsIcon", "Okunmamış yeni iletiler var", "Unread new announcements"},
    {"colourPanel", "Renk ayarı", "Colour setting"},
    {"hueSlider", "Renk tonu", "Hue"},
    {"saturationSlider", "Doygunluk", "Saturation"},
    {"colourPanelClose", "Renk ayarını kapat", "Close the colour setting"},
};

// Descriptions of the labels whose name is what they show.
constexpr Names kDescriptions[] = {
    {"nowPlayingLabel", "Şimdi oynatılan", "Now playing"},
    {"tickerLabel", "Kayan yazı", "Ticker"},
    {"themeRightArrow", "Shift ile Enter: renk ayarı", "Shift+Enter: colour setting"},
    {"themeLeftArrow", "Shift ile Enter: renk ayarı", "Shift+Enter: colour setting"},
};

struct PaneNames
{
    PaneId pane;
    const char* turkish;
    const char* english;
};

// Names set on a pane's view, found through webPane rather than by object name.
constexpr PaneNames kPaneNames[] = {
    {PaneId::Banner, "Afiş", "Banner"},
    {PaneId::Menu, "Kanal menüsü", "Channel menu"},
    {PaneId::Centre, "Karşılama", "Welcome"},
    {PaneId::Player, "Oynatıcı", "Player"},
    {PaneId::Ticker, "Kayan yazı kaynağı", "Ticker feed"},
};

// Panes that are never shown, and those whose page the program reads for itself,
// stay out of the Tab chain: their text reaches the user through the skin.
constexpr PaneId kUnreachedPanes[] = {PaneId::Banner, PaneId::News, PaneId::Colour, PaneId::Ticker,
                                      PaneId::Recommend};

} // namespace

// Keys pressed on the news icon, the close box and the ticker reach eventFilter; so do ChildAdded
// events of every page view that exists at this point.
SkinKeyboard::SkinKeyboard(MainWindow& window, QObject* parent)
    : QObject(parent), m_window(window), m_ring(new FocusRing(&window))
{
    SkinAccessible::install();
    ColourPanel* panel = window.colourPanel();
    SkinAccessible::setRole(window.tickerLabel(), QAccessible::Link);
    SkinAccessible::setRole(window.newsIcon(), QAccessible::Button);
    SkinAccessible::setRole(panel->colourPanelClose(), QAccessible::Button);
    SkinAccessible::setRole(panel, QAccessible::Grouping);
    // Tab focus only, so a click does not move the keyboard focus onto these labels; the filter
    // lets Enter press them.
    for (QWidget* w : {static_cast<QWidget*>(window.newsIcon()),
                       static_cast<QWidget*>(panel->colourPanelClose())}) {
        w->setFocusPolicy(Qt::TabFocus);
        w->installEventFilter(this);
    }
    // The ticker takes the focus only while its message has a link to follow.
    window.tickerLabel()->installEventFilter(this);
    for (QScrollBar* slider : {panel->hueSlider(), panel->saturationSlider()})
        slider->setFocusPolicy(Qt::TabFocus);
    // A page's own widget comes with its first load: the chain is laid again then.
    for (int i = 0; i < PaneCount; ++i)
        if (WebEnginePane* pane = window.webPane(static_cast<PaneId>(i)); pane && pane->view())
            pane->view()->installEventFilter(this);

    // Turkish until start() calls nameControls again with the user's language.
    nameControls(true);
}

SkinKeyboard::~SkinKeyboard() = default;

// Objects not found are skipped. The theme arrows appear in both tables, so each gets a name and a
// description. The window's name copies its title as it is now and does not follow a later change
// of title.
void SkinKeyboard::nameControls(bool turkish)
{
    for (const Names& n : kNames)
        if (auto* w = m_window.findChild<QWidget*>(QLatin1String(n.object)))
            w->setAccessibleName(QString::fromUtf8(turkish ? n.turkish : n.english));
    for (const Names& n : kDescriptions)
        if (auto* w = m_window.findChild<QWidget*>(QLatin1String(n.object)))
            w->setAccessibleDescription(QString::fromUtf8(turkish ? n.turkish : n.english));
    for (const PaneNames& p : kPaneNames)
        if (WebEnginePane* pane = m_window.webPane(p.pane); pane && pane->view())
            pane->view()->setAccessibleName(QString::fromUtf8(turkish ? p.turkish : p.english));
    m_window.setAccessibleName(m_window.windowTitle());
}

// Player is tried before Centre; the first whose pane is visible and whose view is visible to the
// window wins, otherwise null.
QWidget* SkinKeyboard::playerView() const
{
    // The player's page while a channel plays; the welcome page before.
    for (PaneId id : {PaneId::Player, PaneId::Centre})
        if (WebEnginePane* pane = m_window.webPane(id); pane && pane->view() && pane->isVisible())
            if (pane->view()->isVisibleTo(&m_window))
                return pane->view();
    return nullptr;
}

// The flag is cleared first, so a child added during or after this run queues another pass.
void SkinKeyboard::orderTabs()
{
    m_orderPending = false;
    // Tab skips these views and every widget inside them, while a click still focuses them.
    for (PaneId id : kUnreachedPanes) {
        if (WebEnginePane* pane = m_window.webPane(id); pane && pane->view()) {
            pane->view()->setFocusPolicy(Qt::ClickFocus);
            for (QWidget* inner : pane->view()->findChildren<QWidget*>())
                inner->setFocusPolicy(Qt::ClickFocus);
        }
    }
    ColourPanel* panel = m_window.colourPanel();
    // Caption buttons, theme arrows, options, lists and full screen come first, then the page
    // views, then the ticker, the news icon and the colour panel's controls.
    QList<QWidget*> chain{m_window.aboutButton(),     m_window.minimiseButton(),
                          m_window.closeButton(),     m_window.themeLeftArrow(),
                          m_window.themeRightArrow(), m_window.optionsButton(),
                          m_window.listsButton(),     m_window.fullScreenButton()};
    for (PaneId id : {PaneId::Menu, PaneId::Player, PaneId::Centre})
        if (WebEnginePane* pane = m_window.webPane(id); pane && pane->view())
            chain << (pane->view()->focusProxy() ? pane->view()->focusProxy() : pane->view());
    chain << m_window.tickerLabel() << m_window.newsIcon() << panel->hueSlider()
          << panel->saturationSlider() << panel->colourPanelClose();
    // Each widget is linked to the next one: a chain of 16 widgets makes 15 links, from the about
    // button on to the panel's close box.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Null for the menu without a pane, for a player region with no visible page, and for any value
// outside the three cases.
QWidget* SkinKeyboard::regionEntry(Region region) const
{
    switch (region) {
    case Region::Skin:
        return m_window.aboutButton();
    case Region::Menu: {
        WebEnginePane* pane = m_window.webPane(PaneId::Menu);
        return pane ? pane->view() : nullptr;
    }
    case Region::Player:
        return playerView();
    }
    return nullptr;
}

// The menu is checked first, then the player and welcome views whether shown or not. Anything else
// counts as the skin, including no focus at all.
SkinKeyboard::Region SkinKeyboard::currentRegion() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (holds(regionEntry(Region::Menu), focus))
        return Region::Menu;
    for (PaneId id : {PaneId::Player, PaneId::Centre})
        if (WebEnginePane* pane = m_window.webPane(id); pane && holds(pane->view(), focus))
            return Region::Player;
    return Region::Skin;
}

// From the skin (0), forwards gives the menu (1) and backwards gives (0 + 2) % 3 = 2, the player.
// The third try comes back to the starting region, so a lone region with a visible entry keeps the
// focus. If no region has one, nothing moves.
void SkinKeyboard::stepRegion(bool backwards)
{
    constexpr Region order[] = {Region::Skin, Region::Menu, Region::Player};
    int at = static_cast<int>(currentRegion());
    // A region with nothing to focus (no page yet) is passed over.
    for (int tries = 0; tries < 3; ++tries) {
        at = (at + (backwards ? 2 : 1)) % 3;
        QWidget* entry = regionEntry(order[at]);
        if (entry && entry->isVisibleTo(&m_window)) {
            focusRegion(order[at]);
            return;
        }
    }
}

void SkinKeyboard::focusRegion(Region region)
{
    // Does nothing when the region has no entry.
    if (QWidget* entry = regionEntry(region))
        entry->setFocus(Qt::ShortcutFocusReason);
}

void SkinKeyboard::setRingColour(const QColor& colour)
{
    m_ring->setColour(colour);
}

bool SkinKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    // A queued call lays the chain once the new child is in place. The flag folds several children
    // that arrive before the event loop runs into one call. The event still goes on.
    if (event->type() == QEvent::ChildAdded && qobject_cast<QWebEngineView*>(watched)) {
        if (!m_orderPending) {
            m_orderPending = true;
            QMetaObject::invokeMethod(this, &SkinKeyboard::orderTabs, Qt::QueuedConnection);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the keys PictureButton counts as pressing, and never an auto-repeat, so holding the key
    // acts once.
    if (!PictureButton::pressesButton(key) || key->isAutoRepeat())
        return false;
    // The same signals a click sends. The key is used here and goes no further. Key presses on the
    // watched page views, or any other key, go on as usual.
    if (watched == m_window.tickerLabel())
        emit m_window.tickerLabelClicked();
    else if (watched == m_window.newsIcon())
        emit m_window.newsIconClicked();
    else if (watched == m_window.colourPanel()->colourPanelClose())
        emit m_window.colourPanel()->closeClicked();
    else
        return false;
    return true;
}
