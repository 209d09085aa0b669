#pragma once

#include <QString>

#include <functional>

// A hidden single-line text holder. Like a text box, it notifies only when its
// text really changes, and the notification runs inside the assignment: when
// setText returns, the handler has run.
class TextHolder
{
public:
    const QString& text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        if (m_changed)
            m_changed();
    }
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    QString m_text;
    std::function<void()> m_changed;
};
