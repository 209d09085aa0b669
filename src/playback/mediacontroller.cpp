/*
 * Keeps the last media state each watched pane reported and exposes the target's state: the
 * full-screen pane while one is set, otherwise the small player. Every report, navigation or pane
 * change calls refresh(), which starts a new track when the target or its document changes. It
 * emits changed() only when the snapshot of target, state, control flag and track differs from the
 * last one. Actions become calls into the page's media script, sent only while the target has an
 * element.
 */
#include "playback/mediacontroller.h"

#include "base/browserpane.h"

#include <algorithm>
#include <utility>

MediaController::MediaController(BrowserPane* player, QObject* parent)
    : QObject(parent), m_player(player)
{
    watch(player);
    // Seeded here so that the first refresh emits only on a real difference.
    m_last = snapshot();
}

MediaController::~MediaController() = default;

void MediaController::watch(BrowserPane* pane)
{
    if (!pane)
        return;
    connect(pane, &BrowserPane::mediaReport, this,
            [this, pane](const MediaReport& report) { onReport(pane, report); });
    // A page that failed, or an emptied pane, has no element; a new page reports
    // its own element as soon as its document exists.
    connect(pane, &BrowserPane::navigateError, this, [this, pane] { forget(pane); });
    connect(pane, &BrowserPane::navigateComplete2, this, [this, pane](const QString& url) {
        if (url.isEmpty() || url == QLatin1String("about:blank"))
            forget(pane);
        else
            refresh();
    });
    // With its state removed, a destroyed full-screen pane also empties its QPointer, so target()
    // falls back to the small player.
    connect(pane, &QObject::destroyed, this, [this, pane] {
        m_states.remove(pane);
        refresh();
    });
}

void MediaController::setFullScreenPane(BrowserPane* pane)
{
    if (pane == m_fullScreen)
        return;
    if (m_fullScreen) {
        // Cutting the old pane's connections and dropping its state keeps late reports from a
        // closed window out.
        disconnect(m_fullScreen, nullptr, this, nullptr);
        m_states.remove(m_fullScreen.data());
    }
    m_fullScreen = pane;
    watch(pane);
    refresh();
}

void MediaController::setSelectionProbe(std::function<bool()> selected)
{
    m_selected = std::move(selected);
    refresh();
}

BrowserPane* MediaController::target() const
{
    return m_fullScreen ? m_fullScreen.data() : m_player.data();
}

MediaState MediaController::state() const
{
    const BrowserPane* pane = target();
    // A pane with no report yet gives a default MediaState.
    return pane ? m_states.value(pane) : MediaState{};
}

bool MediaController::canControl() const
{
    // A set probe decides alone, even when the target has an element.
    if (m_selected)
        return m_selected();
    return state().hasElement();
}

void MediaController::onReport(BrowserPane* pane, const MediaReport& report)
{
    // Other report kinds arriving on the same signal are left to other listeners.
    if (report.kind != MediaReport::Kind::Media)
        return;
    m_states.insert(pane, report.media);
    refresh();
}

void MediaController::forget(BrowserPane* pane)
{
    m_states.remove(pane);
    refresh();
}

MediaController::Snapshot MediaController::snapshot() const
{
    Snapshot s;
    s.target = target();
    s.state = state();
    s.canControl = canControl();
    s.track = m_track;
    return s;
}

void MediaController::refresh()
{
    const MediaState now = state();
    if (now.hasElement()) {
        // Pointer and document together: the same page shown again in the other
        // pane is another programme for the desktop.
        const QString key = QString::number(reinterpret_cast<quintptr>(target()), 16) +
                            QLatin1Char('/') + now.document;
        // An element lost and found again on the same document counts as a new track, because the
        // key was cleared in between.
        if (key != m_trackKey) {
            m_trackKey = key;
            ++m_track;
        }
    } else {
        m_trackKey.clear();
    }
    const Snapshot s = snapshot();
    // Identical snapshots emit nothing, so repeated equal reports stay quiet.
    if (s == m_last)
        return;
    m_last = s;
    emit changed();
}

void MediaController::command(const QString& name, double value)
{
    BrowserPane* pane = target();
    if (!pane || !state().hasElement())
        return;
    // The name is one of ours and the value a number: nothing from outside is
    // spliced into the script.
    pane->runMediaScript(
        QStringLiteral("window.__zavrekMedia && window.__zavrekMedia.command('%1', %2)")
            .arg(name, QString::number(value, 'g', 6)));
}

void MediaController::perform(Action action)
{
    switch (action) {
    case Action::PlayPause:
        command(QStringLiteral("playPause"));
        break;
    case Action::Play:
        command(QStringLiteral("play"));
        break;
    case Action::Pause:
        command(QStringLiteral("pause"));
        break;
    case Action::Stop:
        command(QStringLiteral("stop"));
        break;
    case Action::ToggleMute:
        command(QStringLiteral("mute"));
        break;
    case Action::VolumeUp:
        command(QStringLiteral("step"), kVolumeStep);
        break;
    case Action::VolumeDown:
        command(QStringLiteral("step"), -kVolumeStep);
        break;
    }
}

void MediaController::setVolume(double volume)
{
    if (!(volume >= 0.0)) // also NaN
        volume = 0.0;
    // Values above 1 are clamped, so 1.7 sends 1 and -0.2 sends 0.
    command(QStringLiteral("volume"), std::min(volume, 1.0));
}
