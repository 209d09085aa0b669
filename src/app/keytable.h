#pragma once

#include <QKeyCombination>
#include <QString>

#include <optional>
#include <vector>

// Every key of the program and what it does, in the main window, the full-screen
// window and the mini player, with the rules of the focus: a focused text field
// keeps its keys, a focused page that has keys of its own (the menu's) keeps
// them, and a focused control keeps what moves or presses it. The README's Keys
// table is this table written out (a test compares them).
class KeyTable
{
public:
    enum class Action
    {
        PlayPause,
        ToggleMute,
        VolumeUp,
        VolumeDown,
        NextChannel,
        PreviousChannel,
        TypeDigit,
        EraseDigit,
        TuneNumber,
        CancelNumber,
        LeaveFullScreen,
        LastChannel,
        ChannelInfo,
        NextAudioTrack,
        NextSubtitleTrack,
        SleepTimer,
        MiniPlayer,
        FullScreen,
        Quit,
        ListsWindow,
        NextRegion,
        PreviousRegion,
        NextControl,
        PreviousControl,
        PressButton,
        ShowAnnouncement,
        CloseNewestPopup,
    };

    // The windows a key works in (a set of these).
    enum Window : unsigned
    {
        MainWindow = 1,
        FullScreenWindow = 2,
        MiniPlayer = 4,
        AllWindows = MainWindow | FullScreenWindow | MiniPlayer,
    };

    // Who acts on a key.
    enum class Handler
    {
        // The player's keys: looked at before the focused widget sees them, under
        // the rules of the focus.
        Player,
        // The main window's keys, wherever its focus is.
        Window,
        // The focused control's, or the focus chain's (Qt's own).
        Focused,
    };

    // What holds the focus in the window.
    enum class Focus
    {
        // The window itself, or a control that keeps none of these keys.
        Nothing,
        // A button, a check box or a link: Space presses it.
        Button,
        // A slider, a scroll bar, a list or a drop-down: the arrows and the page
        // keys move it.
        Slider,
        // A text field of the program or of a page: it keeps every key.
        TextField,
        // A page with keys of its own (the menu's: the arrows, Enter, Esc).
        PageWithKeys,
        // Any other page.
        Page,
    };

    // One key of a row.
    struct Binding
    {
        QKeyCombination key;
        Action action;
        Handler handler = Handler::Player;
        unsigned windows = AllWindows;
        // Only while a channel number is being typed / only while none is.
        enum class Entry
        {
            Any,
            Typing,
            NotTyping,
        } entry = Entry::Any;
    };

    // One line of the README's table.
    struct Row
    {
        // The keys as the README names them, and what they do.
        QString keys;
        QString does;
        std::vector<Binding> bindings;
    };

    struct Situation
    {
        Window window = MainWindow;
        Focus focus = Focus::Nothing;
        // A channel number is being typed.
        bool typingNumber = false;
    };

    static const std::vector<Row>& rows();

    // The player's action for a key press in `situation`, std::nullopt when the
    // key is not one of the player's there or the focus keeps it. The keypad's
    // keys count as the others.
    static std::optional<Action> playerAction(QKeyCombination key, const Situation& situation);
    // The action of a key of `handler` in `situation` (the focus counts for the
    // player's keys only).
    static std::optional<Action> action(Handler handler, QKeyCombination key,
                                        const Situation& situation);
    // Whether the focus keeps a key that would do `action`.
    static bool focusKeeps(Focus focus, Action action);
    // The bindings of `handler`, for those who install them (the main window's
    // shortcuts).
    static std::vector<Binding> bindings(Handler handler);
    // Whether holding the key down repeats the action (a toggle would flip on and off).
    static bool repeats(Action action);
    // Whether the key presses the focused button (Space, Enter).
    static bool pressesButton(QKeyCombination key);
    // The README's table, one line per row, with its heading.
    static QString markdown();
};
