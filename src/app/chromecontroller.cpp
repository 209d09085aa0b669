/*
 * Drives the caption buttons drawn from skin pictures. Pointer, press and release events pick a
 * Normal, Over or Down picture through show(), which loads it into the button's surface and
 * records the file name, and each event then asks the window to recolour. Clicks minimise the
 * window, open the about page in the banner pane, or run the close sequence. That sequence runs at
 * most once, guarded by ProgramState's closing flag.
 */
#include "app/chromecontroller.h"

#include "base/browserpane.h"

namespace {
// The base of each picture's file name; show() adds the look's suffix and ".gif".
const char* baseName(ChromeController::Button button)
{
    switch (button) {
    case ChromeController::Button::About:
        return "info";
    case ChromeController::Button::Minimize:
        return "minimize";
    case ChromeController::Button::Close:
        return "close";
    }
    return "";
}

SkinSurfaces::Surface surfaceOf(ChromeController::Button button)
{
    switch (button) {
    case ChromeController::Button::About:
        return SkinSurfaces::About;
    case ChromeController::Button::Minimize:
        return SkinSurfaces::Minimize;
    case ChromeController::Button::Close:
        return SkinSurfaces::Close;
    }
    return SkinSurfaces::About;
}
} // namespace

ChromeController::ChromeController(ChromeView& view, SkinSurfaces& surfaces, BrowserPane& banner,
                                   ProgramState& state, const ProgramFolder& folder, Hooks hooks)
    : m_view(view), m_surfaces(surfaces), m_banner(banner), m_state(state), m_folder(folder),
      m_hooks(std::move(hooks))
{
}

QString ChromeController::shownFile(Button button) const
{
    // The enum's value is the index, so About, Minimize and Close use slots 0, 1 and 2; a slot
    // stays empty until a picture for it has loaded.
    return m_shown[static_cast<int>(button)];
}

void ChromeController::show(Button button, Look look)
{
    // Example: Minimize with Look::Over gives "minimize_over.gif", looked up in the current skin
    // folder from ProgramState.
    QString file = QLatin1String(baseName(button));
    if (look == Look::Over)
        file += QLatin1String("_over");
    else if (look == Look::Down)
        file += QLatin1String("_down");
    file += QLatin1String(".gif");
    // A picture that cannot be loaded leaves the button as it was.
    if (m_surfaces.loadPicture(surfaceOf(button),
                               m_folder.skinFilePath(m_state.skinFolder(), file)))
        m_shown[static_cast<int>(button)] = file;
}

void ChromeController::pointerMoved(Button button)
{
    // The other two go back to normal first, in a fixed order, then the hovered one.
    switch (button) {
    // Every button is set to some picture on each move, so a button left in its Over look by an
    // earlier hover goes back to Normal.
    case Button::Close:
        show(Button::Minimize, Look::Normal);
        show(Button::About, Look::Normal);
        break;
    case Button::Minimize:
        show(Button::Close, Look::Normal);
        show(Button::About, Look::Normal);
        break;
    case Button::About:
        show(Button::Minimize, Look::Normal);
        show(Button::Close, Look::Normal);
        break;
    }
    show(button, Look::Over);
    if (m_hooks.recolour)
        m_hooks.recolour();
}

void ChromeController::pressed(Button button)
{
    show(button, Look::Down);
    if (m_hooks.recolour)
        m_hooks.recolour();
}

void ChromeController::released(Button button)
{
    show(button, Look::Normal);
    if (m_hooks.recolour)
        m_hooks.recolour();
}

void ChromeController::clicked(Button button)
{
    switch (button) {
    case Button::Minimize:
        m_view.minimizeWindow();
        break;
    case Button::Close:
        closeProgram();
        break;
    case Button::About:
        if (m_hooks.startPanelTimer)
            m_hooks.startPanelTimer(1000);
        m_banner.navigate(m_state.bases.content + QStringLiteral("/hakkinda.asp"));
        break;
    }
}

void ChromeController::closeProgram()
{
    // A second close, from any route, returns here, so the hooks and unloadWindow run at most
    // once.
    if (m_state.closing)
        return;
    // The selection is emptied while closing is still false, so its change handling runs before
    // the flag is set.
    if (m_hooks.emptySelection)
        m_hooks.emptySelection();
    m_state.closing = true;
    if (m_hooks.stopAnnouncementPoll)
        m_hooks.stopAnnouncementPoll();
    if (m_hooks.stopPanelTimer)
        m_hooks.stopPanelTimer();
    // Comes last, once the announcement poll and the panel timer are stopped.
    m_view.unloadWindow();
}
