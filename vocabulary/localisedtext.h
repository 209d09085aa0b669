#pragma once

#include <QString>

namespace zavrek {

// Words for the user in both languages the program speaks: the server does not
// know which one the user reads, so it hands over both, and whoever shows them
// (a page, the list window) takes its own.
struct LocalisedText
{
    QString turkish;
    QString english;

    // A name or a system's message, the same in both.
    static LocalisedText same(const QString& text) { return {text, text}; }

    const QString& in(bool inTurkish) const { return inTurkish ? turkish : english; }
    bool isEmpty() const { return turkish.isEmpty() && english.isEmpty(); }
    void clear() { *this = {}; }
    friend bool operator==(const LocalisedText&, const LocalisedText&) = default;
};

} // namespace zavrek
