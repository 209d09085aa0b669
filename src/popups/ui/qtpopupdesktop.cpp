/*
 * Provides the popups' platform services on Qt, reading screen resolution and work area from the
 * primary screen with fixed fallbacks when there is none. Window rectangles are found by native
 * handle among this process's widgets. WAV files play through sound effects parented to this
 * object that delete themselves, which is what soundsPlaying counts.
 */
#include "popups/ui/qtpopupdesktop.h"

#include "popups/popupmath.h"
#include "popups/ui/popupwindow.h"

#include <QAudioDevice>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QScreen>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QWidget>

QtPopupDesktop::QtPopupDesktop(QObject* parent) : QObject(parent) {}

QtPopupDesktop::~QtPopupDesktop() = default;

QScreen* QtPopupDesktop::screen() const
{
    return QGuiApplication::primaryScreen();
}

double QtPopupDesktop::twipsPerPixelX() const
{
    const QScreen* s = screen();
    // With no screen, 96 dots per inch is assumed.
    return popupmath::twipsPerPixel(s ? s->logicalDotsPerInchX() : 96.0);
}

double QtPopupDesktop::twipsPerPixelY() const
{
    const QScreen* s = screen();
    return popupmath::twipsPerPixel(s ? s->logicalDotsPerInchY() : 96.0);
}

QRect QtPopupDesktop::workArea() const
{
    const QScreen* s = screen();
    // With no screen, a 1024 by 768 area at the origin stands in.
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QPoint QtPopupDesktop::cursorPos() const
{
    return QCursor::pos();
}

std::optional<QRect> QtPopupDesktop::windowRect(std::int64_t handle) const
{
    // Only widgets of this process are found; any other handle gives nullopt.
    const QWidget* w = QWidget::find(WId(handle));
    if (!w)
        return std::nullopt;
    if (w->isWindow())
        return w->frameGeometry();
    // A child widget gives its client area mapped to screen coordinates, with no frame.
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

void QtPopupDesktop::playWav(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // A check set through setAudioOutputCheck takes the place of asking for the default output.
    const bool output =
        m_hasAudioOutput ? m_hasAudioOutput() : !QMediaDevices::defaultAudioOutput().isNull();
    if (!output)
        return; // no audio device: nothing to play on
    // The effect loads and plays in the background; it removes itself when done,
    // on error, or at the latest after a minute.
    auto* effect = new QSoundEffect(this);
    effect->setObjectName(QStringLiteral("popupSound"));
    const auto finish = [effect] { effect->deleteLater(); };
    connect(effect, &QSoundEffect::playingChanged, effect, [effect, finish] {
        // The status test keeps the not-playing state reported while still loading from deleting
        // the effect before it starts.
        if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading)
            finish();
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
        if (effect->status() == QSoundEffect::Error)
            finish();
    });
    // The effect is the timer's context, so the timer is dropped once the effect is gone.
    QTimer::singleShot(60000, effect, finish);
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
    emit soundStarted(effect, path);
}

int QtPopupDesktop::soundsPlaying() const
{
    // Effects already handed to deleteLater stay children until the event loop deletes them, so
    // they still count until then.
    return int(findChildren<QSoundEffect*>(QStringLiteral("popupSound"), Qt::FindDirectChildrenOnly)
                   .size());
}

PopupView* QtPopupDesktop::createPopupView()
{
    // The factors are read once here; a later change of resolution does not reach windows already
    // made.
    return new PopupWindow(twipsPerPixelX(), twipsPerPixelY());
}
