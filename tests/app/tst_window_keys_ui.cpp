/*
 * Drives WindowKeys with real key clicks in shown, active windows and records which keys the
 * filter reports through its action callback. The first callback decides whether a reported key is
 * consumed, and the second tells the filter whether a number is being typed. Each test puts the
 * focus on a widget and then checks both the reported keys and what the focused widget did with
 * them.
 */
#include "app/ui/windowkeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

// The player's keys in a window: what the focus keeps goes on to it, the rest is
// acted on before the focused widget sees it.
class TestWindowKeys final : public QObject
{
    Q_OBJECT

private slots:
    void focusDecides_data()
    {
        QTest::addColumn<QString>("focus");
        // taken lists the keys the filter reported to the callback, in the order of the clicks.
        QTest::addColumn<QList<int>>("taken");
        const QList<int> all{Qt::Key_5, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Up};
        // A text field and a spin box keep all four keys, so nothing is reported.
        QTest::newRow("text field") << "edit" << QList<int>{};
        QTest::newRow("spin box") << "spin" << QList<int>{};
        QTest::newRow("button: Space presses it")
            << "button" << QList<int>{Qt::Key_5, Qt::Key_PageDown, Qt::Key_Up};
        // The colour panel's sliders are scroll bars.
        QTest::newRow("slider: arrows and page keys move it")
            << "slider" << QList<int>{Qt::Key_5, Qt::Key_Space};
        QTest::newRow("window") << "window" << all;
    }
    void focusDecides()
    {
        QFETCH(QString, focus);
        QFETCH(QList<int>, taken);
        QList<int> keys;
        // The callback records every reported key and returns false for TuneNumber, so that key
        // still goes on to the focused widget after being reported.
        WindowKeys filter(
            [&](KeyTable::Action action, QKeyCombination key) {
                keys << key.key();
                return action != KeyTable::Action::TuneNumber; // left to the widget here
            },
            [] { return false; });

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* spin = new QSpinBox(&window);
        auto* button = new QPushButton(QStringLiteral("b"), &window);
        auto* slider = new QScrollBar(Qt::Horizontal, &window);
        slider->setRange(0, 100);
        slider->setPageStep(10);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, spin, button, slider})
            layout->addWidget(w);
        // Only windows registered through addWindow are filtered.
        filter.addWindow(&window, KeyTable::MainWindow);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        // The window must be active before the clicks, so that focus and key delivery work.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QHash<QString, QWidget*> widgets{
            {"edit", edit}, {"spin", spin}, {"button", button}, {"slider", slider}};
        // The "window" row has no entry in the hash and falls back to the window itself.
        QWidget* target = widgets.value(focus, &window);
        // QScrollBar takes no focus by default; StrongFocus lets the slider row focus it.
        slider->setFocusPolicy(Qt::StrongFocus);
        target->setFocus();

        for (int key : {Qt::Key_5, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Up})
            QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(keys, taken);
        if (focus == QLatin1String("edit"))
            QCOMPARE(edit->text(), QStringLiteral("5 "));
        if (focus == QLatin1String("slider"))
            QVERIFY(slider->value() >= slider->pageStep() - 1); // a page, then a step

        // A window the filter was not given is none of its business.
        QWidget other;
        auto* otherEdit = new QLineEdit(&other);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        keys.clear();
        QTest::keyClick(&other, Qt::Key_7);
        // Key 7 in a window that was never registered does not reach the callback.
        QVERIFY(keys.isEmpty());
        Q_UNUSED(otherEdit);
    }

    // Enter is the player's only while a number is typed; the focused button
    // keeps Space.
    void aKeyLeftGoesOn()
    {
        bool typing = false;
        QList<KeyTable::Action> done;
        WindowKeys filter(
            [&](KeyTable::Action action, QKeyCombination) {
                done << action;
                // Returns false for every action, so any key it reports still reaches the button.
                return false;
            },
            [&] { return typing; });
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("b"), &window);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        filter.addWindow(&window, KeyTable::MainWindow);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        // While no number is being typed, Return is not reported at all.
        QVERIFY(done.isEmpty());
        typing = true;
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(done, QList<KeyTable::Action>{KeyTable::Action::TuneNumber});
        // Space presses the focused button, whatever is typed.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicks, 1);
        // There is still only one action, so Space was not reported and the button took it.
        QCOMPARE(done.size(), 1);
    }
};

QTEST_MAIN(TestWindowKeys)
#include "tst_window_keys_ui.moc"
