/*
 * Stands in for the options dialog with plain fields. Each setter stores its value and each getter
 * returns it, so a test prepares the controls, runs the dialog logic and then reads back what that
 * logic wrote. Setting a value never calls back into the logic.
 */
#pragma once

#include "options/optionsdialogview.h"

#include <array>

// The options dialog's controls as plain values. Programmatic selection does not
// report back, so tests see what the logic does on its own.
class FakeOptionsDialogView final : public OptionsDialogView
{
public:
    void setSkinNames(const QStringList& names) override { skinNames = names; }
    void setSkinIndex(int index) override { skinIndex = index; }
    // QStringList::value returns an empty string for an index outside the list, so the text is
    // empty while skinIndex is still -1 or points past the names.
    QString skinText() const override { return skinNames.value(skinIndex); }

    // std::array::at throws std::out_of_range for a box outside 0..3, so a test that touches a
    // fifth box fails loudly.
    void setCheckState(int box, int state) override { checks.at(box) = state; }
    int checkState(int box) const override { return checks.at(box); }

    void setHistoryLines(const QStringList& lines) override
    {
        history = lines;
        // A new list never keeps the old selection, so the selected row goes back to -1 until
        // selectHistoryRow is called.
        selectedRow = -1;
    }
    void selectHistoryRow(int row) override { selectedRow = row; }
    void setSelectedText(const QString& text) override { selectedText = text; }

    void setMailPanelOpen(bool open) override { mailPanelOpen = open; }
    QString senderText() const override { return sender; }
    void setSenderText(const QString& text) override { sender = text; }
    QString recipientsText() const override { return recipients; }
    void setRecipientsText(const QString& text) override { recipients = text; }

    // Counts every call, so a test can tell one close from several.
    void closeDialog() override { ++closed; }

    QStringList skinNames;
    int skinIndex = -1;
    std::array<int, 4> checks{};
    QStringList history;
    int selectedRow = -1;
    QString selectedText;
    bool mailPanelOpen = false;
    QString sender = QStringLiteral("Senin e-posta adresin");
    QString recipients = QStringLiteral("Arkadaşının e-posta adresi");
    int closed = 0;
};
