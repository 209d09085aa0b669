/*
 * Keeps the current theme position and the slider values, and turns them into recolour passes,
 * pane requests and view updates. applyTheme reads the saved index. An arrow press steps the
 * position, writes it back, and pushes the row's hue and saturation through setHue and
 * setSaturation, which take the same path as a user moving a slider. Every recolour ends in
 * onHueChanged, which emits recoloured. The panel timer hides the colour panel once its ticks run
 * out, then reloads the banner pane.
 */
#include "app/themecontroller.h"

#include <algorithm>

// An empty token callable is replaced by randomToken, so m_token can always be called.
ThemeController::ThemeController(ThemeView& view, SkinSurfaces& surfaces, BrowserPane& colourPane,
                                 BrowserPane& menuPane, BrowserPane& bannerPane,
                                 ProgramState& state, const SettingsFiles& settings,
                                 const ProgramFolder& folder, std::function<int()> token,
                                 QObject* parent)
    : QObject(parent), m_view(view), m_surfaces(surfaces), m_colourPane(colourPane),
      m_menuPane(menuPane), m_bannerPane(bannerPane), m_state(state), m_settings(settings),
      m_folder(folder), m_token(token ? std::move(token) : std::function<int()>(randomToken))
{
    // The timer starts out at the about interval; startPanelTimer sets the interval again before
    // each start.
    m_panelTimer.setInterval(aboutInterval);
    connect(&m_panelTimer, &QTimer::timeout, this, &ThemeController::panelTimerTick);
}

ThemeController::~ThemeController() = default;

// A missing row still sends both colour parameters, each with an empty value.
QString ThemeController::colourRequest(const std::optional<ThemeRow>& row) const
{
    return m_state.bases.content + QLatin1String("/zavrek_tr_v3/renkkodu.asp?acik_renk=") +
           (row ? row->lightColour : QString()) + QLatin1String("&koyu_renk=") +
           (row ? row->darkColour : QString());
}

QString ThemeController::skinFile(const QString& name) const
{
    return m_folder.skinFilePath(m_state.skinFolder(), name);
}

void ThemeController::onHueChanged()
{
    m_view.setHueLabel(QString::number(m_hue));
    // The slider units are scaled here: a hue of 1800 tenths turns the skin 180 degrees, and a
    // saturation of 100 hundredths is a factor of 1.0.
    m_surfaces.recolour(static_cast<float>(m_hue) / 10.0f,
                        static_cast<float>(m_saturation) / 100.0f);
    m_view.showRecolouredSurfaces();
    emit recoloured();
}

void ThemeController::hueSliderChanged(int value)
{
    m_hue = std::clamp(value, 0, hueMaximum);
    onHueChanged();
}

void ThemeController::saturationSliderChanged(int value)
{
    m_saturation = std::clamp(value, 0, saturationMaximum);
    // Only the saturation label is set here; the hue label is refreshed in onHueChanged on every
    // pass.
    m_view.setSaturationLabel(QString::number(m_saturation));
    onHueChanged();
}

void ThemeController::setHue(int value)
{
    value = std::clamp(value, 0, hueMaximum);
    // An unchanged value fires nothing, as a slider that did not move would; a changed one moves
    // the view's slider and then runs the change handler.
    if (value == m_hue)
        return;
    m_view.setHueSlider(value);
    hueSliderChanged(value);
}

void ThemeController::setSaturation(int value)
{
    value = std::clamp(value, 0, saturationMaximum);
    if (value == m_saturation)
        return;
    m_view.setSaturationSlider(value);
    saturationSliderChanged(value);
}

void ThemeController::showTheme(const std::optional<ThemeRow>& row)
{
    m_view.setArrowToolTips(row ? row->name : QString());
    if (row) {
        setHue(row->hue);
        setSaturation(row->saturation);
    }
}

void ThemeController::applyTheme()
{
    const std::optional<int> index = m_settings.readThemeIndex();
    const std::optional<ThemeRow> row = ThemeTable::row(index);
    // An index that names no row clears the position, so the right arrow then starts at row 0 and
    // the left arrow does nothing.
    m_position = row ? index : std::nullopt;

    m_colourPane.navigate(colourRequest(row));
    m_colourPane.refresh();
    showTheme(row);
    // Recolours even when showTheme changed nothing, for example with a null row or with values
    // equal to the current ones.
    onHueChanged();
}

void ThemeController::arrowPressed(Arrow arrow, Qt::MouseButton button,
                                   Qt::KeyboardModifiers modifiers)
{
    // Only these four modifiers count, so the panel toggles on a right click with Shift alone
    // held.
    const Qt::KeyboardModifiers keys =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (button == Qt::RightButton && keys == Qt::ShiftModifier) {
        if (!m_view.isColourPanelVisible()) {
            startPanelTimer(panelInterval);
            m_view.setColourPanelVisible(true);
        } else {
            m_view.setColourPanelVisible(false);
        }
        return;
    }

    // The token is drawn and the pressed picture is shown before the end checks, so a press at
    // either end of the table still does both.
    const int token = m_token();
    const bool left = arrow == Arrow::Left;
    m_view.setArrowImage(arrow, skinFile(left ? QStringLiteral("color_left_down.gif")
                                              : QStringLiteral("color_right_down.gif")));
    onHueChanged();

    int next;
    if (left) {
        if (!m_position || *m_position == 0)
            return;
        next = *m_position - 1;
    } else {
        // With rowCount rows, a position of rowCount - 1 stops here; with no position the right
        // arrow goes to 0.
        if (m_position && *m_position >= ThemeTable::rowCount - 1)
            return;
        next = m_position ? *m_position + 1 : 0;
    }
    m_position = next;
    const std::optional<ThemeRow> row = ThemeTable::row(next);
    // The colour request and the menu request share one token.
    const QString n = QString::number(token);

    m_colourPane.navigate(colourRequest(row) + QLatin1String("&id=") + n);
    m_menuPane.navigate(m_state.bases.content + QLatin1String("/zavrek_tr_v3/menu4.asp?id=") + n);
    showTheme(row);
    m_settings.writeThemeIndex(next);
}

void ThemeController::arrowReleased(Arrow arrow)
{
    m_view.setArrowImage(arrow, skinFile(arrow == Arrow::Left ? QStringLiteral("color_left.gif")
                                                              : QStringLiteral("color_right.gif")));
}

void ThemeController::colourPanelCloseClicked()
{
    m_view.setColourPanelVisible(false);
}

void ThemeController::startPanelTimer(int intervalMs)
{
    m_panelTimer.setInterval(intervalMs);
    m_panelTimer.start();
    m_state.panelTicks = 0;
}

void ThemeController::stopPanelTimer()
{
    m_panelTimer.stop();
}

void ThemeController::panelTimerTick()
{
    // startPanelTimer resets the count to 0, so ticks one to five only count and the sixth closes
    // the panel: about 18 s at panelInterval, or 6 s at aboutInterval.
    if (m_state.panelTicks < 5) {
        ++m_state.panelTicks;
        return;
    }
    m_panelTimer.stop();
    m_view.setColourPanelVisible(false);
    // Sends the banner pane back to the address it currently shows.
    m_bannerPane.navigate(m_bannerPane.locationUrl());
}
