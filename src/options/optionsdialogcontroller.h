#pragma once

#include "base/programfolder.h"
#include "base/settingsfiles.h"
#include "panes/browserpane.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

struct ProgramState;
class MessageBoxes;
class OptionsDialogView;

// What the options dialog asks of the main window. Every member may be left empty;
// the dialog then skips that step.
struct OptionsDialogServices
{
    // Stops the blink timer `newsBlinkTimer` and hides the icon `newsIcon`
    // (AnnouncementPoller::stopBlinking).
    std::function<void()> stopBlinking;
    // The current caption of the main window's now-playing label.
    std::function<QString()> nowPlayingCaption;
    // The now-playing line: MessengerIntegration::publishCaption / clearNowPlaying.
    std::function<void(const QString& caption)> publishCaption;
    std::function<void()> clearNowPlaying;
    // MainView::setAlwaysOnTop of the main window.
    std::function<void(bool on)> setAlwaysOnTop;
    // The main window's load step, MainController::load.
    std::function<void()> load;
    // MessengerIntegration::recommendToContacts.
    std::function<void()> recommendToContacts;
};

// The logic of the options dialog: filling it from "settings.dat", the skin
// folders and the announcement archive; saving and applying; deleting the
// history; and the e-mail recommendation panel.
class OptionsDialogController
{
public:
    // `view`, `state`, `folder` and `boxes` must outlive the controller.
    // `recommendPane` is the main window's hidden recommendation pane.
    OptionsDialogController(OptionsDialogView& view, ProgramState& state,
                            const ProgramFolder& folder, MessageBoxes& boxes,
                            BrowserPane* recommendPane, OptionsDialogServices services);
    OptionsDialogController(const OptionsDialogController&) = delete;
    OptionsDialogController& operator=(const OptionsDialogController&) = delete;

    // The dialog's load.
    void open();
    // The history list's selection changed to `row` (-1: none).
    void historySelected(int row);
    // "KAYDET".
    void save();
    // "İletileri Geçmişini Sil".
    void deleteHistory();
    // "MSN Listene Tavsiye Et".
    void recommendToMessenger();
    // "Bir Arkadaşına Tavsiye Et" / "İptal".
    void openMailPanel();
    void cancelMail();
    // A mouse button went down in `senderEdit` / `recipientEdit`.
    void senderPressed();
    void recipientsPressed();
    // "Gönder".
    void sendMail();

    const QStringList& historyLines() const { return m_lines; }

    // The lines of the history list for an archive file's content, sorted as text.
    static QStringList historyLinesFrom(const QString& archive);
    static int checkStateFromField(const QString& field);

    static QString senderPlaceholder() { return QStringLiteral("Senin e-posta adresin"); }
    static QString recipientsPlaceholder() { return QStringLiteral("Arkadaşının e-posta adresi"); }
    static QString historyDeletedText() { return QStringLiteral("İleti geçmişi tamamen silindi."); }
    static QString historyNotDeletedText();
    static QString mailSentText();
    static QString settingsNotSavedText();

private:
    OptionsDialogView& m_view;
    ProgramState& m_state;
    const ProgramFolder& m_folder;
    SettingsFiles m_settings;
    MessageBoxes& m_boxes;
    QPointer<BrowserPane> m_recommendPane;
    OptionsDialogServices m_services;
    QStringList m_lines;
};
