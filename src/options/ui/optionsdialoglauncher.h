#pragma once

#include "options/optionsdialogcontroller.h"

#include <QPointer>

class OptionsDialog;

// Opens the options dialog for the main window: one dialog at a time, created
// when first needed, shown without an owner and centred on the screen.
//
// Wiring in the main window:
//  - `optionsButton` ("Seçenekler") clicked: open();
//  - `newsIcon` clicked: openFromIcon();
//  - the main window unloads: closeDialog().
// The services are the main window's (see OptionsDialogServices); `state`,
// `folder` and `boxes` must outlive the launcher.
class OptionsDialogLauncher final
{
public:
    OptionsDialogLauncher(ProgramState& state, const ProgramFolder& folder, MessageBoxes& boxes,
                          BrowserPane* recommendPane, OptionsDialogServices services);
    ~OptionsDialogLauncher();
    OptionsDialogLauncher(const OptionsDialogLauncher&) = delete;
    OptionsDialogLauncher& operator=(const OptionsDialogLauncher&) = delete;

    // Loads the dialog if it is not loaded (which fills it and stops the blinking)
    // and brings it to the front.
    void open();
    // As open(), then stops the blinking and hides the icon even when the dialog
    // was already open.
    void openFromIcon();
    // Unloads the dialog if it is loaded; nothing is saved.
    void closeDialog();

    OptionsDialog* dialog() const { return m_dialog; }

private:
    ProgramState& m_state;
    const ProgramFolder& m_folder;
    MessageBoxes& m_boxes;
    QPointer<BrowserPane> m_recommendPane;
    OptionsDialogServices m_services;
    QPointer<OptionsDialog> m_dialog;
};
