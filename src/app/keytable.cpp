/*
 * Builds the program's one key table, a list of rows that pair the README text for some keys with
 * their bindings, and answers lookups on it. action() scans the rows in order and returns the
 * first binding that matches handler, key, window and number-typing state, applying the focus
 * rules to the player's keys. bindings() and pressesButton() serve those who install the window
 * shortcuts and the focused controls' keys. markdown() writes the same rows out as the README
 * table.
 */
#include "app/keytable.h"

#include <QStringList>

#include <algorithm>

namespace {

using A = KeyTable::Action;
using H = KeyTable::Handler;
using E = KeyTable::Binding::Entry;
using B = KeyTable::Binding;

// Bindings with this set work in the main window only.
constexpr unsigned kMain = KeyTable::MainWindow;

std::vector<B> digits()
{
    std::vector<B> out;
    // Relies on Qt::Key_0 to Qt::Key_9 being consecutive codes, giving ten bindings that take the
    // Binding defaults: the player's, in all windows, in any typing state.
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        out.push_back({QKeyCombination(Qt::Key(key)), A::TypeDigit});
    return out;
}

std::vector<KeyTable::Row> makeRows()
{
    // Row order is the README's order and the lookup order. Space and Escape each appear under two
    // handlers, so each lookup, made for one handler, sees only one of them. Shift+Tab is bound as
    // Shift+Backtab, the key Qt reports for it.
    return {
        {QStringLiteral("Space"), QStringLiteral("play / pause"), {{Qt::Key_Space, A::PlayPause}}},
        {QStringLiteral("M"), QStringLiteral("mute / unmute"), {{Qt::Key_M, A::ToggleMute}}},
        {QStringLiteral("Up, Down"),
         QStringLiteral("volume up / down by 5 %"),
         {{Qt::Key_Up, A::VolumeUp}, {Qt::Key_Down, A::VolumeDown}}},
        {QStringLiteral("Page Down, Page Up"),
         QStringLiteral("next / previous channel of the list the channel belongs to, in the "
                        "menu's order, wrapping at the ends"),
         {{Qt::Key_PageDown, A::NextChannel}, {Qt::Key_PageUp, A::PreviousChannel}}},
        {QStringLiteral("0 … 9"),
         QStringLiteral("type a channel number: the number and its channel's name show over the "
                        "picture; Enter or a pause of 1.5 s tunes to it"),
         digits()},
        {QStringLiteral("Backspace"),
         QStringLiteral("while typing a number: takes back the last digit"),
         {{Qt::Key_Backspace, A::EraseDigit, H::Player, KeyTable::AllWindows, E::Typing}}},
        {QStringLiteral("Enter"),
         QStringLiteral("while typing a number: tunes to it at once"),
         {{Qt::Key_Return, A::TuneNumber, H::Player, KeyTable::AllWindows, E::Typing},
          {Qt::Key_Enter, A::TuneNumber, H::Player, KeyTable::AllWindows, E::Typing}}},
        {QStringLiteral("Esc"),
         QStringLiteral("ends a number being typed; otherwise leaves full screen"),
         {{Qt::Key_Escape, A::CancelNumber, H::Player, KeyTable::AllWindows, E::Typing},
          {Qt::Key_Escape, A::LeaveFullScreen, H::Window, KeyTable::FullScreenWindow,
           E::NotTyping}}},
        {QStringLiteral("L"),
         QStringLiteral("the channel watched before"),
         {{Qt::Key_L, A::LastChannel}}},
        {QStringLiteral("I"),
         QStringLiteral("the channel's banner again (number, name, logo, now and next), with the "
                        "stream's resolution, frame rate, bit rate, codecs and dropped frames"),
         {{Qt::Key_I, A::ChannelInfo}}},
        {QStringLiteral("A"),
         QStringLiteral("next sound track (channels with several)"),
         {{Qt::Key_A, A::NextAudioTrack}}},
        {QStringLiteral("S"),
         QStringLiteral("next subtitle track, then off"),
         {{Qt::Key_S, A::NextSubtitleTrack}}},
        {QStringLiteral("Z"),
         QStringLiteral("sleep timer: off, 15, 30, 60, 90 minutes, when this programme ends; then "
                        "playback stops and the window says so"),
         {{Qt::Key_Z, A::SleepTimer}}},
        {QStringLiteral("P, double click on the picture"),
         QStringLiteral("the mini player: a small, resizable window that stays on top with only "
                        "the picture (name, play/pause, volume and the way back show under the "
                        "pointer), in the place and size it had last; P or a double click there "
                        "goes back to the main window"),
         {{Qt::Key_P, A::MiniPlayer}}},
        {QStringLiteral("F11"),
         QStringLiteral("full screen while something plays"),
         {{Qt::Key_F11, A::FullScreen}}},
        {QStringLiteral("Ctrl+Q"),
         QStringLiteral("close the program"),
         {{Qt::CTRL | Qt::Key_Q, A::Quit, H::Window, kMain}}},
        {QStringLiteral("Ctrl+L"),
         QStringLiteral("open the channel lists window"),
         {{Qt::CTRL | Qt::Key_L, A::ListsWindow, H::Window, kMain}}},
        {QStringLiteral("F6, Shift+F6"),
         QStringLiteral("move between the window's regions"),
         {{Qt::Key_F6, A::NextRegion, H::Window, kMain},
          {Qt::SHIFT | Qt::Key_F6, A::PreviousRegion, H::Window, kMain}}},
        {QStringLiteral("Tab, Shift+Tab"),
         QStringLiteral("move the focus between the controls, in reading order"),
         {{Qt::Key_Tab, A::NextControl, H::Focused, kMain},
          {Qt::SHIFT | Qt::Key_Backtab, A::PreviousControl, H::Focused, kMain}}},
        {QStringLiteral("Space, Enter"),
         QStringLiteral("press the focused button of the window (Space plays and pauses "
                        "elsewhere)"),
         {{Qt::Key_Space, A::PressButton, H::Focused, kMain},
          {Qt::Key_Return, A::PressButton, H::Focused, kMain},
          {Qt::Key_Enter, A::PressButton, H::Focused, kMain}}},
        {QStringLiteral("F7, F8"),
         QStringLiteral("show the newest announcement again as a popup / close the newest popup"),
         {{Qt::Key_F7, A::ShowAnnouncement, H::Window, kMain},
          {Qt::Key_F8, A::CloseNewestPopup, H::Window, kMain}}},
    };
}

// Example: MainWindow | MiniPlayer gives "main window, mini player"; an exact AllWindows gives
// "all windows"; an empty set gives an empty string.
QString windowsText(unsigned windows)
{
    if (windows == KeyTable::AllWindows)
        return QStringLiteral("all windows");
    QStringList names;
    if (windows & KeyTable::MainWindow)
        names << QStringLiteral("main window");
    if (windows & KeyTable::FullScreenWindow)
        names << QStringLiteral("full screen");
    if (windows & KeyTable::MiniPlayer)
        names << QStringLiteral("mini player");
    return names.join(QStringLiteral(", "));
}

} // namespace

const std::vector<KeyTable::Row>& KeyTable::rows()
{
    // Built once, on first use, as a function-local static; every lookup and markdown() read this
    // same vector.
    static const std::vector<Row> table = makeRows();
    return table;
}

bool KeyTable::focusKeeps(Focus focus, Action action)
{
    switch (focus) {
    case Focus::TextField:
        // A text field keeps every player key, the digits and Space included.
        return true;
    case Focus::Button:
        return action == Action::PlayPause; // Space presses it
    case Focus::Slider:
        // The arrows and the page keys move it.
        return action == Action::VolumeUp || action == Action::VolumeDown ||
               action == Action::NextChannel || action == Action::PreviousChannel;
    // Only the volume keys are kept here; the page keys still change channel.
    case Focus::PageWithKeys:
        // The arrows move in the page's own list.
        return action == Action::VolumeUp || action == Action::VolumeDown;
    // A page without keys of its own leaves every player key to the player.
    case Focus::Page:
    case Focus::Nothing:
        return false;
    }
    return false;
}

std::optional<KeyTable::Action> KeyTable::action(Handler handler, QKeyCombination key,
                                                 const Situation& situation)
{
    // Clears only the keypad modifier, so keypad keys match the main ones, while Ctrl or Shift
    // must match the binding exactly. Example: keypad 5 arrives as KeypadModifier + Key_5 and
    // becomes plain Key_5.
    const QKeyCombination plain(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    for (const Row& row : rows()) {
        for (const Binding& b : row.bindings) {
            // windows is a bit set: a binding matches when it shares a bit with the current
            // window, so kMain (1) fails against FullScreenWindow (2).
            if (b.handler != handler || b.key != plain || !(b.windows & situation.window))
                continue;
            // Entry::Any passes in both states.
            if ((b.entry == Binding::Entry::Typing && !situation.typingNumber) ||
                (b.entry == Binding::Entry::NotTyping && situation.typingNumber))
                continue;
            // The focus check follows the match, so a kept key ends the search with no action
            // rather than trying later rows.
            if (handler == Handler::Player && focusKeeps(situation.focus, b.action))
                return std::nullopt;
            return b.action;
        }
    }
    return std::nullopt;
}

std::optional<KeyTable::Action> KeyTable::playerAction(QKeyCombination key,
                                                       const Situation& situation)
{
    return action(Handler::Player, key, situation);
}

std::vector<KeyTable::Binding> KeyTable::bindings(Handler handler)
{
    // Keeps the table's order, so installers get one handler's bindings row by row.
    std::vector<Binding> out;
    for (const Row& row : rows())
        std::copy_if(row.bindings.cbegin(), row.bindings.cend(), std::back_inserter(out),
                     [handler](const Binding& b) { return b.handler == handler; });
    return out;
}

bool KeyTable::repeats(Action action)
{
    // Only the two toggles do not repeat; every other action, the digits included, repeats while
    // held.
    return action != Action::PlayPause && action != Action::ToggleMute;
}

bool KeyTable::pressesButton(QKeyCombination key)
{
    // Shift presses with the other mouse button (PictureButton): any modifier goes.
    const auto focused = bindings(Handler::Focused);
    // Compares the key code alone, so Space, Return and Enter press the button whatever modifiers
    // come with them, the keypad's included.
    return std::any_of(focused.cbegin(), focused.cend(), [key](const Binding& b) {
        return b.action == Action::PressButton && b.key.key() == key.key();
    });
}

QString KeyTable::markdown()
{
    QStringList lines{QStringLiteral("| Key | What it does | Where |"),
                      QStringLiteral("|---|---|---|")};
    for (const Row& row : rows()) {
        // The Where column is the union of the row's windows: the Escape row joins AllWindows with
        // FullScreenWindow and reads "all windows".
        unsigned windows = 0;
        for (const Binding& b : row.bindings)
            windows |= b.windows;
        lines << QStringLiteral("| %1 | %2 | %3 |").arg(row.keys, row.does, windowsText(windows));
    }
    // The text ends with a newline after the last row.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
