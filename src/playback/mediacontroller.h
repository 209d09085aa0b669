#pragma once

#include "base/mediareport.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class BrowserPane;

// The media element of the page that plays: the player pane's, or the full-screen
// window's while that window is open. It learns what the element does from the
// reports of the media-control script and drives it with small commands run in
// that script's world. The desktop's media controls and the window's keys both
// go through here. A page without a media element has nothing to control: every
// command is then dropped and the status is None.
class MediaController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaController)

public:
    enum class Action
    {
        PlayPause,
        Play,
        Pause,
        Stop,
        ToggleMute,
        VolumeUp,
        VolumeDown
    };
    // One press of Up or Down.
    static constexpr double kVolumeStep = 0.05;

    explicit MediaController(BrowserPane* player, QObject* parent = nullptr);
    ~MediaController() override;

    // The full-screen window's pane while that window is open, null once it closes.
    void setFullScreenPane(BrowserPane* pane);
    // Tells whether a channel is selected. Without it, a page with a media element
    // counts as a selection.
    void setSelectionProbe(std::function<bool()> selected);

    // The pane whose element is controlled now (null when there is none).
    BrowserPane* target() const;
    // What that pane's element does.
    MediaState state() const;
    // Whether the controls are offered: something is selected.
    bool canControl() const;
    // Grows by one for every new page whose element is controlled; names the
    // programme on the desktop without saying what it is.
    quint64 track() const { return m_track; }

    void perform(Action action);
    void playPause() { perform(Action::PlayPause); }
    void play() { perform(Action::Play); }
    void pause() { perform(Action::Pause); }
    void stop() { perform(Action::Stop); }
    // Sets the element's volume (clamped to 0..1); a volume above 0 unmutes it.
    void setVolume(double volume);

    // Looks again at the selection; call after it may have changed.
    void refresh();

signals:
    // Something of state(), canControl(), track() or target() changed.
    void changed();

private:
    struct Snapshot
    {
        BrowserPane* target = nullptr;
        MediaState state;
        bool canControl = false;
        quint64 track = 0;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    void watch(BrowserPane* pane);
    void onReport(BrowserPane* pane, const MediaReport& report);
    void forget(BrowserPane* pane);
    void command(const QString& name, double value = 0.0);
    Snapshot snapshot() const;

    QPointer<BrowserPane> m_player;
    QPointer<BrowserPane> m_fullScreen;
    QHash<const BrowserPane*, MediaState> m_states;
    std::function<bool()> m_selected;
    Snapshot m_last;
    QString m_trackKey;
    quint64 m_track = 0;
};
