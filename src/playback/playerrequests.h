#pragma once

#include <QString>

#include <functional>

class BrowserPane;
class ExternalPlayer;
struct MediaReport;

// The player page's requests that act beyond the page: the desktop's own player
// for a stream the engine cannot play, and a step of the sleep timer. Either is
// granted only to a gesture of the user that the program itself saw in the same
// pane just before (a click, or Enter or Space on the page's button), once per
// gesture; the page's word alone does nothing. The outside player gets the
// program's selection, never what the page names: the address comes from the
// program's own server.
class PlayerRequests
{
public:
    struct Hooks
    {
        // The id of the channel the program's selection names; empty when none.
        std::function<QString()> selectedChannel;
        // An address the outside player may have for the channel: one of the
        // program's own server, holding no password; empty when there is none.
        std::function<QString(const QString& channelId)> playerAddress;
        std::function<void()> stepSleep;
    };

    enum class Outcome
    {
        // Not a request this class answers.
        Ignored,
        // No fresh gesture of the user in the pane that asked.
        NoGesture,
        // The selection names no channel, or the page asked for another one.
        NotTheSelection,
        NoAddress,
        PlayerFailed,
        PlayerStarted,
        SleepStepped,
    };

    PlayerRequests(ExternalPlayer& player, Hooks hooks);

    // `report` came from `pane`.
    Outcome onAnswer(BrowserPane& pane, const MediaReport& report);

private:
    ExternalPlayer& m_player;
    Hooks m_hooks;
};
