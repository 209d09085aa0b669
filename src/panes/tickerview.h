#pragma once

#include <QColor>
#include <QString>

// The ticker label `tickerLabel` as the ticker logic drives it.
class TickerView
{
public:
    virtual ~TickerView() = default;

    // Plain text; the label sizes itself to it.
    virtual void setTickerCaption(const QString& caption) = 0;
    virtual void setTickerColour(const QColor& colour) = 0;
    virtual void setTickerUnderlined(bool underlined) = 0;
    // A new message starts typing: the whole text at once, for those who do not
    // read it letter by letter (a screen reader); whether a click follows a link.
    virtual void setTickerMessage(const QString& text, bool hasLink)
    {
        Q_UNUSED(text);
        Q_UNUSED(hasLink);
    }
};
