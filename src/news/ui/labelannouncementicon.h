#pragma once

#include "news/announcementicon.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>

// The icon as a label of the main window (its `newsIcon`). The blinking swaps its
// picture for nothing instead of hiding it: a hidden widget gives up the keyboard
// focus. A label that is already gone reads as hidden.
class LabelAnnouncementIcon final : public AnnouncementIcon
{
public:
    explicit LabelAnnouncementIcon(QLabel* label)
        : m_label(label), m_picture(label ? label->pixmap() : QPixmap())
    {
    }

    bool isIconVisible() const override { return m_lit && m_label && m_label->isVisible(); }
    void setIconVisible(bool visible) override
    {
        if (!m_label)
            return;
        m_lit = visible;
        m_label->setPixmap(visible ? m_picture : QPixmap());
        if (visible)
            m_label->show();
    }
    void hideIcon() override
    {
        m_lit = false;
        if (!m_label)
            return;
        m_label->hide();
        m_label->setPixmap(m_picture);
    }

private:
    QPointer<QLabel> m_label;
    QPixmap m_picture;
    bool m_lit = false;
};
