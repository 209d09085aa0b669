#pragma once

#include "popups/popupdesktop.h"

#include <QObject>

#include <functional>

class QScreen;

// The real platform services of the popups: the primary screen's work area and
// resolution, the pointer, the popup windows and WAV playback through Qt
// Multimedia. Playback never blocks: a missing file or a missing audio device
// simply plays nothing.
class QtPopupDesktop final : public QObject, public PopupDesktop
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtPopupDesktop)

public:
    explicit QtPopupDesktop(QObject* parent = nullptr);
    ~QtPopupDesktop() override;

    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    QRect workArea() const override;
    QPoint cursorPos() const override;
    std::optional<QRect> windowRect(std::int64_t handle) const override;
    void playWav(const QString& path) override;
    PopupView* createPopupView() override;

    // Sounds started and not yet finished.
    int soundsPlaying() const;
    // Whether there is an audio output to play on; by default the system's default
    // output. Tests put a stand-in here on machines without sound.
    void setAudioOutputCheck(std::function<bool()> check) { m_hasAudioOutput = std::move(check); }

signals:
    // A sound effect was set up with the file and asked to play.
    void soundStarted(QObject* effect, const QString& path);

private:
    QScreen* screen() const;

    std::function<bool()> m_hasAudioOutput;
};
