/*
 * Shows text in modal QMessageBox dialogs over an optional parent, with line breaks turned into LF
 * and the text shown as plain text.
 */
#include "app/ui/qtmessageboxes.h"

#include <QMessageBox>

QtMessageBoxes::QtMessageBoxes(QWidget* parent, QString title)
    : m_parent(parent), m_title(std::move(title))
{
}

QString QtMessageBoxes::displayText(const QString& text)
{
    QString shown = text;
    // CR LF goes first: turning lone CRs first would make each CR LF two breaks, so "a\r\nb" would
    // become "a\n\nb" instead of "a\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    return shown;
}

void QtMessageBoxes::information(const QString& text)
{
    QMessageBox box(QMessageBox::Information, m_title, displayText(text), QMessageBox::Ok,
                    m_parent);
    // Plain text, so characters that look like markup show exactly as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBoxes::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, m_title, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
