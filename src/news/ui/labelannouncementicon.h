#pragma once

#include "news/announcementicon.h"

#include <QPointer>
#include <QWidget>

// The icon as a widget of the main window (its `newsIcon` label). A widget that
// is already gone reads as hidden.
class LabelAnnouncementIcon final : public AnnouncementIcon
{
public:
    explicit LabelAnnouncementIcon(QWidget* label) : m_label(label) {}

    bool isIconVisible() const override { return m_label && m_label->isVisible(); }
    void setIconVisible(bool visible) override
    {
        if (m_label)
            m_label->setVisible(visible);
    }

private:
    QPointer<QWidget> m_label;
};
