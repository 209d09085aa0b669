/*
 * Grants a player-page answer's request only after the pane gives up a fresh user gesture: "sleep"
 * steps the sleep timer through a hook, and "external" starts the outside player on the address
 * the hooks give for the program's own selected channel. Each refusal is logged and returned as
 * its Outcome.
 */
#include "playback/playerrequests.h"

#include "base/browserpane.h"
#include "base/mediareport.h"
#include "panes/externalbrowser.h"
#include "playback/externalplayer.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcPlayerRequests, "zavrek.playback.requests")

PlayerRequests::PlayerRequests(ExternalPlayer& player, Hooks hooks)
    : m_player(player), m_hooks(std::move(hooks))
{
}

PlayerRequests::Outcome PlayerRequests::onAnswer(BrowserPane& pane, const MediaReport& report)
{
    if (report.kind != MediaReport::Kind::PlayerAnswer)
        return Outcome::Ignored;
    // A missing or non-string "op" reads as empty and falls through to Ignored.
    const QString op = report.answer.value(QLatin1String("op")).toString();
    if (op == QLatin1String("sleep")) {
        if (!pane.takeUserGesture()) {
            qCInfo(lcPlayerRequests) << "sleep timer left alone: the page asked without a click";
            return Outcome::NoGesture;
        }
        m_hooks.stepSleep();
        return Outcome::SleepStepped;
    }
    if (op != QLatin1String("external"))
        return Outcome::Ignored;

    // Taken first: a request refused for any reason has used the click up.
    if (!pane.takeUserGesture()) {
        qCWarning(lcPlayerRequests) << "outside player refused: the page asked without a click";
        return Outcome::NoGesture;
    }
    const QString channel = m_hooks.selectedChannel();
    // A page may say which channel it means; the program plays only its own choice.
    const QJsonValue named = report.answer.value(QLatin1String("channel"));
    // A page that names no channel is held to the selection; a non-string value converts to an
    // empty string and so never matches a non-empty channel.
    if (channel.isEmpty() || (!named.isUndefined() && named.toString() != channel)) {
        qCWarning(lcPlayerRequests) << "outside player refused: the page asked for a channel"
                                    << "other than the one chosen";
        return Outcome::NotTheSelection;
    }
    const QString address = m_hooks.playerAddress(channel);
    if (!ExternalPlayer::isHandable(address)) {
        qCWarning(lcPlayerRequests) << "outside player not started: the server gave no address"
                                    << "a player may have for channel" << channel;
        return Outcome::NoAddress;
    }
    // The address goes to the player encoded, with both other request fields left empty.
    return m_player.open(ExternalPlayer::Request{ExternalBrowser::encoded(address), {}, {}})
               ? Outcome::PlayerStarted
               : Outcome::PlayerFailed;
}
