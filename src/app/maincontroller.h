#pragma once

#include "base/programfolder.h"
#include "base/programstate.h"
#include "base/settingsfiles.h"

#include <QLocale>

#include <functional>
#include <memory>

class MainView;
class ShapeRegion;

// The main window's logic: its load step and the program variables it owns.
// Widgets forward to it; it drives the window through MainView and the panes.
class MainController
{
public:
    MainController(MainView& view, const ProgramFolder& folder, ServerBases bases);
    ~MainController();
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // Runs at creation and again after the options are saved. Phase 1 (settings,
    // skin, locale, flags, shape) always runs; phase 2 (frames and first pages)
    // only while the frames do not exist yet.
    void load();

    ProgramState& state() { return m_state; }
    const ProgramState& state() const { return m_state; }
    const ProgramFolder& folder() const { return m_folder; }
    const SettingsFiles& settings() const { return m_settings; }

    // Where the locale names come from; tests set a fixed locale.
    void setLocale(const QLocale& locale) { m_locale = locale; }
    // Called by the load to (re)create the messenger object.
    void setMessengerFactory(std::function<void()> factory)
    {
        m_createMessenger = std::move(factory);
    }

    QString contentUrl(const QString& pathAndQuery) const;
    QString tickerUrl(const QString& pathAndQuery) const;
    QString videoUrl(const QString& pathAndQuery) const;

private:
    void loadSkinPictures();
    bool shapeWindow();
    bool createPanesAndNavigate();

    MainView& m_view;
    const ProgramFolder& m_folder;
    SettingsFiles m_settings;
    ProgramState m_state;
    QLocale m_locale = QLocale::system();
    std::function<void()> m_createMessenger;
    // Shapes the window from the first load until the controller goes.
    std::unique_ptr<ShapeRegion> m_region;
};
