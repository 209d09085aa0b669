#pragma once

#include "app/keytable.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWebEngineView;
class QWidget;
class WebEnginePane;

// The player's keys of the key table in the windows handed to addWindow (the main
// window, the full-screen window, the mini player) whenever one of them is the
// active window, wherever inside it the focus is. Looked at before the focused
// widget sees the key, so a page that scrolls on Space or a button that clicks on
// it does not take the key first; what the focus keeps (KeyTable::focusKeeps)
// goes on to it. A page tells through the media-control script when a text field
// of its own has the focus.
class WindowKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowKeys)

public:
    // Acts on the action of a key press; returns whether it used the key (a key
    // left goes on to the focused widget).
    using Perform = std::function<bool(KeyTable::Action action, const QKeyCombination& key)>;

    // `typingNumber` tells whether a channel number is being typed. Filters the
    // application's events.
    WindowKeys(Perform perform, std::function<bool()> typingNumber, QObject* parent = nullptr);
    ~WindowKeys() override;

    // A window whose keys are handled, until it is destroyed.
    void addWindow(QWidget* window, KeyTable::Window kind);
    // A pane whose page may hold a text field with the focus; `ownKeys`: the page
    // has keys of its own it keeps while it has the focus (the menu's arrows).
    void watchPane(WebEnginePane* pane, bool ownKeys = false);

    // What holds the focus at `focus` (a widget or one of its children).
    KeyTable::Focus focusAt(const QWidget* focus) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Handled
    {
        QPointer<QWidget> window;
        KeyTable::Window kind;
    };
    struct Page
    {
        bool typing = false;
        bool ownKeys = false;
    };
    const Handled* handled(const QWidget* window) const;

    Perform m_perform;
    std::function<bool()> m_typingNumber;
    std::vector<Handled> m_windows;
    QHash<const QWebEngineView*, Page> m_pages;
    // The key press last offered, until a key is released: a key left goes on to
    // the parents and comes by here again.
    struct Offered
    {
        const QEvent* event = nullptr;
        int key = 0;
        quint64 timestamp = 0;
        friend bool operator==(const Offered&, const Offered&) = default;
    };
    Offered m_offered;
};
