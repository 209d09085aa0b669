#pragma once

#include "playback/mediacontroller.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

#include <vector>

class MediaController;
class QWebEngineView;
class QWidget;
class WebEnginePane;

// The window keys of the media controls: Space plays or pauses, M mutes, Up and
// Down change the volume by a step. They work in the windows handed to addWindow
// (the main window, the full-screen window) whenever one of them is the active
// window, wherever inside it the focus is, unless the focus is in a text field:
// one of the program's own, or one in a page (the media-control script reports
// that). Looked at before the focused widget sees the key, so a page that
// scrolls on Space or a button that clicks on it does not take the key first.
// The other keys of the windows (channels, sleep timer, tracks) go to the
// handler given to setOtherKeys, under the same rule.
class MediaKeyFilter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaKeyFilter)

public:
    // `media` must outlive this object. Filters the application's events.
    explicit MediaKeyFilter(MediaController* media, QObject* parent = nullptr);
    ~MediaKeyFilter() override;

    // A window whose keys are handled, until it is destroyed.
    void addWindow(QWidget* window);
    // Called for keys that are not the media controls' own; returns whether it
    // used the key.
    void setOtherKeys(std::function<bool(int key, Qt::KeyboardModifiers modifiers)> handler)
    {
        m_otherKeys = std::move(handler);
    }
    // A pane whose page may hold a text field with the focus.
    void watchPane(WebEnginePane* pane);

    // Whether the focus in `focus` (a widget or one of its children) is in a
    // text field.
    bool isTyping(const QWidget* focus) const;
    // Whether the program's own focused control takes the key itself: Space
    // presses a focused button, the arrows move a focused slider or list.
    static bool keepsOwnKey(const QWidget* focus, MediaController::Action action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handles(const QWidget* window) const;

    MediaController* m_media;
    std::vector<QPointer<QWidget>> m_windows;
    QHash<const QWebEngineView*, bool> m_pageTyping;
    std::function<bool(int, Qt::KeyboardModifiers)> m_otherKeys;
    // The key press last offered to that handler, until a key is released.
    struct Offered
    {
        const QEvent* event = nullptr;
        int key = 0;
        quint64 timestamp = 0;
        friend bool operator==(const Offered&, const Offered&) = default;
    };
    Offered m_offered;
};
