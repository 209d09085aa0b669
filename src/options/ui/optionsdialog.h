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
class QListWidget;
class QPushButton;
class QPlainTextEdit;

// The options dialog `Form3` ("Seçenekler"): a fixed-size top-level window,
// without taskbar entry, that deletes itself when closed. Constructing it runs the
// dialog's load (settings, skins, history). Positions are the dialog's twips,
// converted with the screen's resolution. Use OptionsDialogLauncher to open it.
class OptionsDialog final : public QWidget, public OptionsDialogView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionsDialog)

public:
    OptionsDialog(ProgramState& state, const ProgramFolder& folder, MessageBoxes& boxes,
                  BrowserPane* tavsiyeweb, OptionsDialogServices services,
                  QWidget* parent = nullptr);
    ~OptionsDialog() override;

    static QString caption() { return QStringLiteral("Seçenekler"); }
    // Twips of the dialog's design converted to this screen's pixels.
    int twipsX(int twips) const;
    int twipsY(int twips) const;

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

    // The controls, by their names in the design.
    QComboBox* combo1() const { return m_combo1; }
    QCheckBox* check(int box) const { return m_checks.at(box); }
    QListWidget* list1() const { return m_list1; }
    QPlainTextEdit* text1() const { return m_text1; }
    QLineEdit* text2() const { return m_text2; }
    QLineEdit* text3() const { return m_text3; }
    QPushButton* command1() const { return m_command1; }
    QPushButton* command2() const { return m_command2; }
    QPushButton* command3() const { return m_command3; }
    QPushButton* command4() const { return m_command4; }
    QPushButton* command5() const { return m_command5; }
    QPushButton* command6() const { return m_command6; }
    QGroupBox* frame4() const { return m_frame4; }
    QGroupBox* frame5() const { return m_frame5; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QRect twipsRect(int left, int top, int width, int height) const;

    double m_dpiX = 96;
    double m_dpiY = 96;
    QComboBox* m_combo1 = nullptr;
    std::array<QCheckBox*, 4> m_checks{};
    QListWidget* m_list1 = nullptr;
    QPlainTextEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command3 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command5 = nullptr;
    QPushButton* m_command6 = nullptr;
    QGroupBox* m_frame4 = nullptr;
    QGroupBox* m_frame5 = nullptr;
    std::unique_ptr<OptionsDialogController> m_controller;
};
