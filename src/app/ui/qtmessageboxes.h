#pragma once

#include "base/messageboxes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The program's message boxes as modal QMessageBox dialogs titled with the
// program's name.
class QtMessageBoxes final : public MessageBoxes
{
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr,
                            QString title = QStringLiteral("Zavrek Media Center"));

    // The window the boxes are centred on and modal to.
    void setParent(QWidget* parent) { m_parent = parent; }

    void information(const QString& text) override;
    bool question(const QString& text) override;

    // The program's texts break lines with CR or CR LF; a label breaks on LF.
    static QString displayText(const QString& text);

private:
    QPointer<QWidget> m_parent;
    QString m_title;
};
