#pragma once

#include "app/skinsurfaces.h"
#include "app/themetable.h"
#include "app/themeview.h"
#include "base/browserpane.h"
#include "base/programfolder.h"
#include "base/programstate.h"
#include "base/randomtoken.h"
#include "base/settingsfiles.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// Colour themes: applies the saved theme, steps through the themes with the two
// arrows, runs the free hue and saturation sliders of the colour panel, recolours
// the skin, and owns the panel timer.
//
// The main window makes exactly these calls:
//  - on every activation of the main window (right after the first load, and on
//    each return from another window of the program): applyTheme()
//  - mouse press on a theme arrow:
//    arrowPressed(Arrow::Left or Arrow::Right, event->button(), event->modifiers())
//  - mouse release on an arrow: arrowReleased(arrow)
//  - the colour panel's sliders and close picture: ColourPanel::connectTo(this),
//    which calls hueSliderChanged(), saturationSliderChanged() and
//    colourPanelCloseClicked()
//  - click on the about button: startPanelTimer(aboutInterval), before sending the
//    banner pane to the about page
//  - the orderly close: stopPanelTimer()
//  - load step, phase 1: SkinSurfaces::loadPicture (or setPicture) of the window's
//    "back.gif" and of the three caption buttons' normal pictures
//  - every caption-button image change: SkinSurfaces::loadPicture (or setPicture) for
//    each button whose picture changes, then onHueChanged() once
// Panel-timer ticks arrive by themselves through panelTimer(); tests call
// panelTimerTick() directly.
class ThemeController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeController)

public:
    using Arrow = ThemeView::Arrow;

    static constexpr int hueMaximum = 3600;
    static constexpr int saturationMaximum = 1000;
    static constexpr int panelInterval = 3000;
    static constexpr int aboutInterval = 1000;

    // `surfaces` are the window's four recoloured surfaces. `colourPane` is the hidden
    // theme-colour pane, `menuPane` the menu pane and `bannerPane` the banner pane. `token`
    // draws the numbers that make the request addresses unique.
    ThemeController(ThemeView& view, SkinSurfaces& surfaces, BrowserPane& colourPane,
                    BrowserPane& menuPane, BrowserPane& bannerPane, ProgramState& state,
                    const SettingsFiles& settings, const ProgramFolder& folder,
                    std::function<int()> token = randomToken, QObject* parent = nullptr);
    ~ThemeController() override;

    SkinSurfaces& surfaces() { return m_surfaces; }
    const SkinSurfaces& surfaces() const { return m_surfaces; }

    void applyTheme();
    void arrowPressed(Arrow arrow, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void arrowReleased(Arrow arrow);
    void hueSliderChanged(int value);
    void saturationSliderChanged(int value);
    void colourPanelCloseClicked();

    // Sets the interval, (re)starts the timer and counts again from 0.
    void startPanelTimer(int intervalMs);
    void stopPanelTimer();
    void panelTimerTick();
    const QTimer& panelTimer() const { return m_panelTimer; }

    // Recolours the window and its three caption buttons from the sliders.
    void onHueChanged();

    // The current theme's position, std::nullopt when no row is selected.
    std::optional<int> position() const { return m_position; }
    int hue() const { return m_hue; }
    int saturation() const { return m_saturation; }

signals:
    // The skin took new colours: the program's own windows follow (ThemeLook).
    void recoloured();

private:
    QString colourRequest(const std::optional<ThemeRow>& row) const;
    QString skinFile(const QString& name) const;
    // The program moving a slider: a changed value fires the slider's change event.
    void setHue(int value);
    void setSaturation(int value);
    void showTheme(const std::optional<ThemeRow>& row);

    ThemeView& m_view;
    SkinSurfaces& m_surfaces;
    BrowserPane& m_colourPane;
    BrowserPane& m_menuPane;
    BrowserPane& m_bannerPane;
    ProgramState& m_state;
    const SettingsFiles& m_settings;
    const ProgramFolder& m_folder;
    std::function<int()> m_token;

    QTimer m_panelTimer;
    std::optional<int> m_position;
    int m_hue = 0;
    int m_saturation = 100;
};
