/*
 * Tests KeyTable's lookups, which need no window or widget. A key combination in a Situation
 * (which window, what kind of control has the focus, whether a number is being typed) yields at
 * most one action. The player's, the window's and a focused control's handlers each get their own
 * answer. Every handler's bindings are checked pairwise so that no key maps to two actions in one
 * window. The table's generated markdown must equal the README's Keys table line for line.
 */
#include "app/keytable.h"

#include <QFile>
#include <QTest>

// The one table of the program's keys: what a key does where, what a focused
// control keeps, and the README's Keys table written from it.
class TestKeyTable final : public QObject
{
    Q_OBJECT

    using A = KeyTable::Action;
    using F = KeyTable::Focus;

private slots:
    // The rows show that the keypad modifier is ignored, while Ctrl or Shift leaves the player no
    // action at all.
    void playerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<std::optional<A>>("action");
        // Windows and focus kinds go into int columns and are cast back in playerKeys.
        const int main = KeyTable::MainWindow;
        const int full = KeyTable::FullScreenWindow;
        const int mini = KeyTable::MiniPlayer;
        const int none = int(F::Nothing);
        const int keypad = Qt::KeypadModifier;
        // Wraps an action in std::optional; `nothing` is the empty optional for keys the player
        // does not take.
        const auto is = [](A a) { return std::optional<A>(a); };
        const std::optional<A> nothing;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << main << none << false
                               << is(A::PlayPause);
        QTest::newRow("m") << int(Qt::Key_M) << 0 << main << none << false << is(A::ToggleMute);
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << main << none << false << is(A::VolumeUp);
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << main << none << false
                              << is(A::VolumeDown);
        QTest::newRow("keypad up")
            << int(Qt::Key_Up) << keypad << main << none << false << is(A::VolumeUp);
        QTest::newRow("ctrl up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << main << none
                                 << false << nothing;
        QTest::newRow("shift m") << int(Qt::Key_M) << int(Qt::ShiftModifier) << main << none
                                 << false << nothing;
        QTest::newRow("ctrl space")
            << int(Qt::Key_Space) << int(Qt::ControlModifier) << main << none << false << nothing;
        QTest::newRow("n") << int(Qt::Key_N) << 0 << main << none << false << nothing;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << main << none << false << nothing;
        QTest::newRow("page down")
            << int(Qt::Key_PageDown) << 0 << main << none << false << is(A::NextChannel);
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << main << none << false
                                 << is(A::PreviousChannel);
        QTest::newRow("keypad digit")
            << int(Qt::Key_4) << keypad << main << none << false << is(A::TypeDigit);
        QTest::newRow("ctrl+l is not the player's")
            << int(Qt::Key_L) << int(Qt::ControlModifier) << main << none << false << nothing;
        QTest::newRow("shift+page down")
            << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << main << none << false << nothing;
        // Enter belongs to the player only while a number is being typed; otherwise it yields no
        // action here.
        QTest::newRow("enter without a number")
            << int(Qt::Key_Return) << 0 << main << none << false << nothing;
        QTest::newRow("enter with a number")
            << int(Qt::Key_Return) << 0 << main << none << true << is(A::TuneNumber);
        QTest::newRow("keypad enter with a number")
            << int(Qt::Key_Enter) << keypad << mini << none << true << is(A::TuneNumber);
        // In full screen, Escape without a typed number gives the player nothing: the window's
        // handler leaves full screen instead, as escapeLeavesFullScreen checks.
        QTest::newRow("escape without a number")
            << int(Qt::Key_Escape) << 0 << full << none << false << nothing;
        QTest::newRow("escape with a number")
            << int(Qt::Key_Escape) << 0 << full << none << true << is(A::CancelNumber);
        QTest::newRow("backspace without a number")
            << int(Qt::Key_Backspace) << 0 << main << none << false << nothing;
        QTest::newRow("p in the mini player")
            << int(Qt::Key_P) << 0 << mini << none << false << is(A::MiniPlayer);
        QTest::newRow("f11 in full screen")
            << int(Qt::Key_F11) << 0 << full << none << false << is(A::FullScreen);
        QTest::newRow("f7 is the main window's own")
            << int(Qt::Key_F7) << 0 << main << none << false << nothing;

        // The focus keeps what moves or presses it.
        QTest::newRow("a text field keeps letters")
            << int(Qt::Key_M) << 0 << main << int(F::TextField) << false << nothing;
        // A focused text field keeps Enter even while a number is typed, so the typed number is
        // not tuned from inside the field.
        QTest::newRow("a text field keeps Enter while a number is typed")
            << int(Qt::Key_Return) << 0 << main << int(F::TextField) << true << nothing;
        QTest::newRow("a button keeps Space")
            << int(Qt::Key_Space) << 0 << main << int(F::Button) << false << nothing;
        QTest::newRow("a button leaves the arrows")
            << int(Qt::Key_Down) << 0 << main << int(F::Button) << false << is(A::VolumeDown);
        // A slider keeps the arrows and both page keys, but Space still reaches the player.
        QTest::newRow("a slider keeps the arrows")
            << int(Qt::Key_Up) << 0 << main << int(F::Slider) << false << nothing;
        QTest::newRow("a slider keeps page down")
            << int(Qt::Key_PageDown) << 0 << main << int(F::Slider) << false << nothing;
        QTest::newRow("a slider keeps page up")
            << int(Qt::Key_PageUp) << 0 << main << int(F::Slider) << false << nothing;
        QTest::newRow("a slider leaves Space")
            << int(Qt::Key_Space) << 0 << main << int(F::Slider) << false << is(A::PlayPause);
        // The menu page keeps Up and Down; Page Up/Down and Space still go to the player, unlike
        // with a slider.
        QTest::newRow("the menu page keeps down")
            << int(Qt::Key_Down) << 0 << main << int(F::PageWithKeys) << false << nothing;
        QTest::newRow("the menu page keeps up")
            << int(Qt::Key_Up) << 0 << main << int(F::PageWithKeys) << false << nothing;
        QTest::newRow("the menu page leaves the channel keys")
            << int(Qt::Key_PageDown) << 0 << main << int(F::PageWithKeys) << false
            << is(A::NextChannel);
        QTest::newRow("the menu page leaves Space")
            << int(Qt::Key_Space) << 0 << main << int(F::PageWithKeys) << false << is(A::PlayPause);
        // Focus on the player page itself leaves the arrows to volume, unlike the menu page.
        QTest::newRow("the player page leaves the arrows")
            << int(Qt::Key_Up) << 0 << main << int(F::Page) << false << is(A::VolumeUp);
    }
    void playerKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, window);
        QFETCH(int, focus);
        QFETCH(bool, typing);
        QFETCH(std::optional<A>, action);
        // Starts from a default Situation, and the row sets its three fields.
        KeyTable::Situation now;
        now.window = KeyTable::Window(window);
        now.focus = F(focus);
        now.typingNumber = typing;
        QCOMPARE(KeyTable::playerAction(
                     QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key)), now),
                 action);
    }

    // Esc leaves full screen only when no number is being typed, and only there.
    void escapeLeavesFullScreen()
    {
        // Full screen with no number typed: the window handler's Escape must be LeaveFullScreen.
        KeyTable::Situation now;
        now.window = KeyTable::FullScreenWindow;
        QCOMPARE(KeyTable::action(KeyTable::Handler::Window, Qt::Key_Escape, now),
                 std::optional(A::LeaveFullScreen));
        // The same window with a number being typed: the window gets nothing, because the player's
        // CancelNumber takes Escape first.
        now.typingNumber = true;
        QCOMPARE(KeyTable::action(KeyTable::Handler::Window, Qt::Key_Escape, now),
                 std::optional<A>());
        // Back to a default Situation, in which Escape gives the window handler no action.
        now = {};
        QCOMPARE(KeyTable::action(KeyTable::Handler::Window, Qt::Key_Escape, now),
                 std::optional<A>());
    }

    // No key does two things in one window at once.
    void everyKeyHasOneActionAtATime()
    {
        for (const KeyTable::Handler handler :
             {KeyTable::Handler::Player, KeyTable::Handler::Window, KeyTable::Handler::Focused}) {
            const auto bindings = KeyTable::bindings(handler);
            for (size_t i = 0; i < bindings.size(); ++i)
                for (size_t j = i + 1; j < bindings.size(); ++j) {
                    const auto& a = bindings[i];
                    const auto& b = bindings[j];
                    // Entry::Any overlaps every entry, so a binding with Any clashes with any
                    // other binding of the same key.
                    const bool sameEntry = a.entry == b.entry ||
                                           a.entry == KeyTable::Binding::Entry::Any ||
                                           b.entry == KeyTable::Binding::Entry::Any;
                    // windows is a bit mask, so a window shared by both is enough to clash; for
                    // example, one binding for main and full screen and another for full screen
                    // alone clash on full screen. The failure message names the key.
                    QVERIFY2(!(a.key == b.key && (a.windows & b.windows) && sameEntry),
                             qPrintable(QKeySequence(a.key).toString()));
                }
        }
    }

    void buttonKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("presses");
        QTest::newRow("space") << int(Qt::Key_Space) << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << true;
        // The combined int carries Shift along with Return; fromCombined in buttonKeys restores
        // both.
        QTest::newRow("shift+enter (the other button)")
            << (Qt::SHIFT | Qt::Key_Return).toCombined() << true;
        QTest::newRow("m") << int(Qt::Key_M) << false;
    }
    void buttonKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, presses);
        // Shift+Return must press a button too, while a plain letter must not.
        QCOMPARE(KeyTable::pressesButton(QKeyCombination::fromCombined(key)), presses);
    }

    // The README's Keys table is this table, row by row.
    void readmeMatches()
    {
        // ZAVREK_SOURCE_DIR is a string macro joined with the literal at compile time.
        QFile readme(QStringLiteral(ZAVREK_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        // The heading must start its own line, and a table under any other heading is not taken.
        const qsizetype section = text.indexOf(QLatin1String("\n## Keys\n"));
        QVERIFY(section >= 0);
        const qsizetype start = text.indexOf(QLatin1String("\n| Key |"), section);
        QVERIFY(start >= 0);
        // The table ends at the first blank line after its header row.
        const qsizetype end = text.indexOf(QLatin1String("\n\n"), start + 1);
        QVERIFY(end > start);
        // The length end - start includes the newline ending the last row, so the split list ends
        // with one empty element.
        const QStringList written = text.mid(start + 1, end - start).split(QLatin1Char('\n'));
        const QStringList table = KeyTable::markdown().split(QLatin1Char('\n'));
        // Runs to the longer list; value(i) gives an empty string past either end, so an extra or
        // missing row fails on the first line where the two differ.
        for (qsizetype i = 0; i < std::max(written.size(), table.size()); ++i)
            QCOMPARE(written.value(i), table.value(i));
    }
};

// Runs the test without a GUI application, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestKeyTable)
#include "tst_key_table.moc"
