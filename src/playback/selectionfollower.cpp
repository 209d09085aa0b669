/*
 * Tells the resume file and the changed hook of each selection that differs from the last one
 * seen, and at the first non-offline menu load selects the saved channel.
 */
#include "playback/selectionfollower.h"

#include "panes/panefallbacks.h"
#include "playback/channelswitcher.h"
#include "playback/resumechannel.h"

SelectionFollower::SelectionFollower(ResumeChannel& resume, Hooks hooks)
    : m_resume(resume), m_hooks(std::move(hooks))
{
}

void SelectionFollower::selectionMayHaveChanged()
{
    const QString selection = m_hooks.selection();
    if (selection == m_last)
        return;
    m_last = selection;
    m_resume.remember(selection);
    m_hooks.changed(selection);
}

void SelectionFollower::menuLoaded(const QString& url)
{
    if (m_resumed || PaneFallbacks::isOfflinePage(url))
        return;
    m_resumed = true;
    const QString saved = m_resume.saved();
    // A channel chosen before the menu loaded stays.
    if (!saved.isEmpty() && ChannelSwitcher::channelId(m_hooks.selection()).isEmpty()) {
        m_hooks.select(saved);
        selectionMayHaveChanged();
    }
}
