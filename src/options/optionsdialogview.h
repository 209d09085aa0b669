#pragma once

#include <QString>
#include <QStringList>

// The controls of the options dialog as its logic sees them. The real
// dialog is OptionsDialog; tests use a fake.
class OptionsDialogView
{
public:
    virtual ~OptionsDialogView() = default;

    // The skin list (choose only). Index -1 selects nothing.
    virtual void setSkinNames(const QStringList& names) = 0;
    virtual void setSkinIndex(int index) = 0;
    // The selected entry's text; empty when nothing is selected.
    virtual QString skinText() const = 0;

    // The four setting boxes as 0..3; states 0 unticked, 1 ticked, 2 grayed.
    virtual void setCheckState(int box, int state) = 0;
    virtual int checkState(int box) const = 0;

    // The history list shows `lines` in the order given. Selecting a row programmatically
    // may or may not report the selection back; the logic copes with both.
    virtual void setHistoryLines(const QStringList& lines) = 0;
    virtual void selectHistoryRow(int row) = 0;
    // `historyText`, the selected announcement.
    virtual void setSelectedText(const QString& text) = 0;

    // true: the e-mail panel shown in place of the share panel; false: the reverse.
    virtual void setMailPanelOpen(bool open) = 0;
    // `senderEdit` (the sender's address) and `recipientEdit` (the recipients).
    virtual QString senderText() const = 0;
    virtual void setSenderText(const QString& text) = 0;
    virtual QString recipientsText() const = 0;
    virtual void setRecipientsText(const QString& text) = 0;

    // Unloads the dialog.
    virtual void closeDialog() = 0;
};
