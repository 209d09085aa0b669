#pragma once

#include <QString>

#include <functional>

class ResumeChannel;

// What follows the menu's selection: the remembered last channel and, through
// `changed`, the channel keys and the player windows, told once per new
// selection. Once the menu's first page that is not the offline page is there,
// the last channel of the previous run plays again as if clicked, unless a
// channel is selected already.
class SelectionFollower
{
public:
    struct Hooks
    {
        // The selection now (a menu title).
        std::function<QString()> selection;
        // Selects a menu title as a click in the menu does.
        std::function<void(const QString& title)> select;
        // A new selection.
        std::function<void(const QString& selection)> changed;
    };

    // `resume` must outlive this object.
    SelectionFollower(ResumeChannel& resume, Hooks hooks);

    // A menu title came, or the program selected something itself.
    void selectionMayHaveChanged();
    // The menu pane finished loading `url`.
    void menuLoaded(const QString& url);

private:
    ResumeChannel& m_resume;
    Hooks m_hooks;
    QString m_last;
    bool m_resumed = false;
};
