#pragma once

#include "base/browserpane.h"
#include "base/programfolder.h"
#include "base/settingsfiles.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct ProgramState;
class MessageBoxes;
class OptionsDialogView;
class QWidget;

// What the options dialog asks of the main window. Every member may be left empty;
// the dialog then skips that step.
struct OptionsDialogServices
{
    // Stops the blink timer `newsBlinkTimer` and hides the icon `newsIcon`
    // (AnnouncementPoller::stopBlinking).
    std::function<void()> stopBlinking;
    // The current caption of the main window's now-playing label (empty while
    // nothing plays).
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
    // Gives the new dialog the current colour theme's look (applyThemeLook).
    std::function<void(QWidget* dialog)> dressWindow;
};

// The logic of the options dialog: filling it from "settings.dat", the skin
// folders and the announcement archive; saving and applying; deleting the
// history; and the e-mail recommendation panel.
class OptionsDialogController
{
public:
    // Reads the history lines of the archive at `archivePath` and hands them to
    // `done` on the caller's thread, now or later. The dialog reads on a worker
    // thread so that a long history does not hold it up; by default the lines are
    // read at once.
    using HistoryReader = std::function<void(const QString& archivePath,
                                             std::function<void(QStringList lines)> done)>;

    // `view`, `state`, `folder` and `boxes` must outlive the controller.
    // `recommendPane` is the main window's hidden recommendation pane.
    OptionsDialogController(OptionsDialogView& view, ProgramState& state,
                            const ProgramFolder& folder, MessageBoxes& boxes,
                            BrowserPane* recommendPane, OptionsDialogServices services,
                            HistoryReader readHistory = {});
    ~OptionsDialogController();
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
    // Whether the history is still being read.
    bool historyPending() const { return m_historyPending; }

    // The lines of the history list for an archive file's content, sorted as text.
    static QStringList historyLinesFrom(const QString& archive);
    // The same for the archive file itself; no lines when it cannot be read.
    static QStringList historyLinesOfFile(const QString& archivePath);
    static int checkStateFromField(const QString& field);

    static QString senderPlaceholder() { return QStringLiteral("Senin e-posta adresin"); }
    static QString recipientsPlaceholder() { return QStringLiteral("Arkadaşının e-posta adresi"); }
    static QString historyDeletedText() { return QStringLiteral("İleti geçmişi tamamen silindi."); }
    static QString historyNotDeletedText();
    static QString mailSentText();
    static QString settingsNotSavedText();

private:
    void showHistory(QStringList lines);

    OptionsDialogView& m_view;
    ProgramState& m_state;
    const ProgramFolder& m_folder;
    SettingsFiles m_settings;
    MessageBoxes& m_boxes;
    QPointer<BrowserPane> m_recommendPane;
    OptionsDialogServices m_services;
    HistoryReader m_readHistory;
    QStringList m_lines;
    // Tells a reading that was overtaken (the history deleted meanwhile) from the
    // current one.
    int m_historyGeneration = 0;
    bool m_historyPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
