/*
 * Keeps at most one options dialog, through a QPointer that turns null when the self-deleting
 * dialog is destroyed, so open() builds a new one after a close. A new dialog is centred on the
 * primary screen's available area.
 */
#include "options/ui/optionsdialoglauncher.h"

#include "options/ui/optionsdialog.h"

#include <QGuiApplication>
#include <QScreen>

OptionsDialogLauncher::OptionsDialogLauncher(ProgramState& state, const ProgramFolder& folder,
                                             MessageBoxes& boxes, BrowserPane* recommendPane,
                                             OptionsDialogServices services)
    : m_state(state), m_folder(folder), m_boxes(boxes), m_recommendPane(recommendPane),
      m_services(std::move(services))
{
}

OptionsDialogLauncher::~OptionsDialogLauncher()
{
    // Closing makes the dialog delete itself, so the launcher does not delete it.
    closeDialog();
}

void OptionsDialogLauncher::open()
{
    if (!m_dialog) {
        m_dialog = new OptionsDialog(m_state, m_folder, m_boxes, m_recommendPane, m_services);
        if (m_services.dressWindow)
            m_services.dressWindow(m_dialog);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = m_dialog->frameGeometry();
            // Centring uses the frame geometry, so the title bar counts in the centring.
            frame.moveCenter(screen->availableGeometry().center());
            m_dialog->move(frame.topLeft());
        }
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void OptionsDialogLauncher::openFromIcon()
{
    open();
    // Called after open() whether or not a new dialog was made.
    if (m_services.stopBlinking)
        m_services.stopBlinking();
}

void OptionsDialogLauncher::closeDialog()
{
    if (m_dialog)
        m_dialog->close();
}
