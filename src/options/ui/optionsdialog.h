#pragma once

#include "options/optionsdialogcontroller.h"
#include "options/optionsdialogview.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class QPushButton;
class QPlainTextEdit;

// The options dialog ("Seçenekler"): a fixed-size top-level window, without
// taskbar entry, that deletes itself when closed. Constructing it runs the
// dialog's load (settings, skins, history). Positions and sizes are given in
// twips (1/1440 inch) and converted with the screen's resolution. Use
// OptionsDialogLauncher to open it.
class OptionsDialog final : public QWidget, public OptionsDialogView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionsDialog)

public:
    OptionsDialog(ProgramState& state, const ProgramFolder& folder, MessageBoxes& boxes,
                  BrowserPane* recommendPane, OptionsDialogServices services,
                  QWidget* parent = nullptr);
    ~OptionsDialog() override;

    static QString caption() { return QStringLiteral("Seçenekler"); }
    // Pixels of this screen for a horizontal / vertical length in twips.
    int toPixelsX(int twips) const;
    int toPixelsY(int twips) const;

    // OptionsDialogView
    void setSkinNames(const QStringList& names) override;
    void setSkinIndex(int index) override;
    QString skinText() const override;
    void setCheckState(int box, int state) override;
    int checkState(int box) const override;
    void setHistoryLines(const QStringList& lines) override;
    void selectHistoryRow(int row) override;
    void setSelectedText(const QString& text) override;
    void setMailPanelOpen(bool open) override;
    QString senderText() const override;
    void setSenderText(const QString& text) override;
    QString recipientsText() const override;
    void setRecipientsText(const QString& text) override;
    void closeDialog() override;

    OptionsDialogController& controller() { return *m_controller; }

    // The controls.
    QComboBox* skinCombo() const { return m_skinCombo; }
    QCheckBox* check(int box) const { return m_checks.at(box); }
    QListView* historyList() const { return m_historyList; }
    // The history list's lines as shown, and the selected one (-1: none).
    int historyCount() const;
    QString historyLine(int row) const;
    int currentHistoryRow() const;
    // Whether the history is still being read.
    bool historyPending() const { return m_controller->historyPending(); }
    QPlainTextEdit* historyText() const { return m_historyText; }
    QLineEdit* senderEdit() const { return m_senderEdit; }
    QLineEdit* recipientEdit() const { return m_recipientEdit; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* recommendToContactsButton() const { return m_recommendToContactsButton; }
    QPushButton* recommendByMailButton() const { return m_recommendByMailButton; }
    QPushButton* sendMailButton() const { return m_sendMailButton; }
    QPushButton* deleteHistoryButton() const { return m_deleteHistoryButton; }
    QPushButton* cancelMailButton() const { return m_cancelMailButton; }
    QGroupBox* sharePanel() const { return m_sharePanel; }
    QGroupBox* mailPanel() const { return m_mailPanel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QRect toPixelRect(int left, int top, int width, int height) const;

    double m_dpiX = 96;
    double m_dpiY = 96;
    QComboBox* m_skinCombo = nullptr;
    std::array<QCheckBox*, 4> m_checks{};
    QListView* m_historyList = nullptr;
    QStringListModel* m_historyModel = nullptr;
    bool m_updatingHistory = false;
    QPlainTextEdit* m_historyText = nullptr;
    QLineEdit* m_senderEdit = nullptr;
    QLineEdit* m_recipientEdit = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_recommendToContactsButton = nullptr;
    QPushButton* m_recommendByMailButton = nullptr;
    QPushButton* m_sendMailButton = nullptr;
    QPushButton* m_deleteHistoryButton = nullptr;
    QPushButton* m_cancelMailButton = nullptr;
    QGroupBox* m_sharePanel = nullptr;
    QGroupBox* m_mailPanel = nullptr;
    std::unique_ptr<OptionsDialogController> m_controller;
};
