#pragma once

#include <QString>
#include <QStringList>

// The controls of the options dialog `Form3` as its logic sees them. The real
// dialog is OptionsDialog; tests use a fake.
class OptionsDialogView
{
public:
    virtual ~OptionsDialogView() = default;

    // `Combo1`, the skin list (choose only). Index -1 selects nothing.
    virtual void setSkinNames(const QStringList& names) = 0;
    virtual void setSkinIndex(int index) = 0;
    // The selected entry's text; empty when nothing is selected.
    virtual QString skinText() const = 0;

    // `Check1`..`Check4` as box 0..3; states 0 unticked, 1 ticked, 2 grayed.
    virtual void setCheckState(int box, int state) = 0;
    virtual int checkState(int box) const = 0;

    // `List1` shows `lines` in the order given. Selecting a row programmatically
    // may or may not report the selection back; the logic copes with both.
    virtual void setHistoryLines(const QStringList& lines) = 0;
    virtual void selectHistoryRow(int row) = 0;
    // `Text1`, the selected announcement.
    virtual void setSelectedText(const QString& text) = 0;

    // true: `Frame5` (the e-mail panel) shown in place of `Frame4`; false: the reverse.
    virtual void setMailPanelOpen(bool open) = 0;
    // `Text2` (the sender's address) and `Text3` (the recipients).
    virtual QString senderText() const = 0;
    virtual void setSenderText(const QString& text) = 0;
    virtual QString recipientsText() const = 0;
    virtual void setRecipientsText(const QString& text) = 0;

    // Unloads the dialog.
    virtual void closeDialog() = 0;
};
