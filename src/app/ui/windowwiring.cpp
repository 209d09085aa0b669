/*
 * Connects the main window's skin controls to their controllers. The caption buttons' hover,
 * press, release and click go to ChromeController, and the theme arrows' press and release go to
 * ThemeController, with the colour panel tied to the themes. It creates the SkinKeyboard and, on
 * every recolour, passes the accent to the window and the focus ring, and to the options dialog,
 * the popup host and the lists window when they exist. The desktop's full-screen keys other than
 * F11 get shortcuts.
 */
#include "app/ui/windowwiring.h"

#include "app/chromecontroller.h"
#include "app/themecontroller.h"
#include "app/themelook.h"
#include "app/ui/appservices.h"
#include "app/ui/colourpanel.h"
#include "app/ui/listsbridge.h"
#include "app/ui/mainwindow.h"
#include "app/ui/picturebutton.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/themewindowlook.h"
#include "lists/ui/listwindow.h"
#include "news/ui/lazypopuphost.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"

#include <QPushButton>
#include <QShortcut>

void wireWindow(AppServices& s)
{
    MainWindow* w = s.window.get();
    // Each activation applies the theme again.
    QObject::connect(w, &MainWindow::activated, s.app, [&s] { s.themes->applyTheme(); });

    const struct
    {
        PictureButton* button;
        ChromeController::Button which;
    } caption[] = {
        {w->aboutButton(), ChromeController::Button::About},
        {w->minimiseButton(), ChromeController::Button::Minimize},
        {w->closeButton(), ChromeController::Button::Close},
    };
    for (const auto& c : caption) {
        // Copied out, so each lambda holds the value and not a reference into the local array,
        // which ends with this function.
        const auto which = c.which;
        QObject::connect(c.button, &PictureButton::hovered, s.app,
                         [&s, which] { s.chrome->pointerMoved(which); });
        QObject::connect(
            c.button, &PictureButton::pressed, s.app,
            [&s, which](Qt::MouseButton, Qt::KeyboardModifiers) { s.chrome->pressed(which); });
        QObject::connect(c.button, &PictureButton::released, s.app,
                         [&s, which](Qt::MouseButton) { s.chrome->released(which); });
        QObject::connect(c.button, &PictureButton::clicked, s.app,
                         [&s, which] { s.chrome->clicked(which); });
    }

    const struct
    {
        PictureButton* button;
        ThemeView::Arrow arrow;
    } arrows[] = {{w->themeLeftArrow(), ThemeView::Arrow::Left},
                  {w->themeRightArrow(), ThemeView::Arrow::Right}};
    for (const auto& a : arrows) {
        const auto arrow = a.arrow;
        QObject::connect(a.button, &PictureButton::pressed, s.app,
                         [&s, arrow](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                             s.themes->arrowPressed(arrow, button, modifiers);
                         });
        QObject::connect(a.button, &PictureButton::released, s.app,
                         [&s, arrow](Qt::MouseButton) { s.themes->arrowReleased(arrow); });
    }
    w->colourPanel()->connectTo(s.themes.get());

    // Created here; start() later reads it for names and the Tab chain.
    s.keyboard = std::make_unique<SkinKeyboard>(*w);
    // What the program draws itself follows the skin's colours.
    QObject::connect(s.themes.get(), &ThemeController::recoloured, s.app, [&s] {
        const QColor accent = ThemeLook::accent(s.themes->hue(), s.themes->saturation());
        s.window->setLookAccent(accent);
        s.keyboard->setRingColour(ThemeLook::focusRingColour(accent));
        // Windows not built yet are skipped.
        if (s.optionsDialog && s.optionsDialog->dialog())
            applyThemeLook(s.optionsDialog->dialog(), *s.themes);
        if (s.popupHost)
            s.popupHost->setAccent(accent);
        if (s.lists && s.lists->window())
            applyThemeLook(s.lists->window(), *s.themes);
    });

    // F11 is one of the player's keys (the key table); the desktop's own binding
    // besides (Alt+Enter, Ctrl+Shift+F), where it has one.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::FullScreen)) {
        // F11 stays with the key table; a second binding of the same key would make the two clash.
        if (key != QKeySequence(Qt::Key_F11))
            QObject::connect(new QShortcut(key, w), &QShortcut::activated, s.app,
                             [&s] { goFullScreen(s); });
    }
}

void goFullScreen(AppServices& s)
{
    // While the button is hidden, the request is dropped.
    if (s.window->fullScreenButton()->isVisible())
        s.window->fullScreenButton()->click();
}
