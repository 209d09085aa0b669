#pragma once

#include "app/programfolder.h"
#include "app/settingsfiles.h"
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
    // Stops the blink timer `Timer1` and hides the icon `iletivar`
    // (AnnouncementPoller::stopBlinking).
    std::function<void()> stopBlinking;
    // The current caption of the main window's `nowplaying` label.
    std::function<QString()> nowPlayingCaption;
    // The now-playing line: MessengerIntegration::publishCaption / clearNowPlaying.
    std::function<void(const QString& caption)> publishCaption;
    std::function<void()> clearNowPlaying;
    // MainView::MakeTopMost / MakeNormal of the main window.
    std::function<void()> makeTopMost;
    std::function<void()> makeNormal;
    // The main window's load step, MainController::Form_Load.
    std::function<void()> formLoad;
    // MessengerIntegration::msn_tavsiye.
    std::function<void()> msnTavsiye;
};

// The logic of the options dialog: filling it from "settings.dat", the skin
// folders and the announcement archive; saving and applying; deleting the
// history; and the e-mail recommendation panel.
class OptionsDialogController
{
public:
    // `view`, `state`, `folder` and `boxes` must outlive the controller.
    // `tavsiyeweb` is the main window's hidden recommendation pane.
    OptionsDialogController(OptionsDialogView& view, ProgramState& state,
                            const ProgramFolder& folder, MessageBoxes& boxes,
                            BrowserPane* tavsiyeweb, OptionsDialogServices services);
    OptionsDialogController(const OptionsDialogController&) = delete;
    OptionsDialogController& operator=(const OptionsDialogController&) = delete;

    // The dialog's load.
    void open();
    // `List1` selection changed to `row` (-1: none).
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
    // A mouse button went down in `Text2` / `Text3`.
    void senderPressed();
    void recipientsPressed();
    // "Gönder".
    void sendMail();

    const QStringList& historyLines() const { return m_lines; }

    // The lines of `List1` for an archive file's content, sorted as text.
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
    QPointer<BrowserPane> m_tavsiyeweb;
    OptionsDialogServices m_services;
    QStringList m_lines;
};
