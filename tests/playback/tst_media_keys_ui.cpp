#include "playback/mediacontroller.h"
#include "playback/ui/mediakeyfilter.h"
#include "support/fakebrowserpane.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

// The window's channel keys beside the media controls' own: a text field with the
// focus keeps every key, a button or the window itself does not.
class TestMediaKeys final : public QObject
{
    Q_OBJECT

private slots:
    void focusDecides_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("taken");
        QTest::newRow("text field") << "edit" << false;
        QTest::newRow("spin box") << "spin" << false;
        QTest::newRow("button") << "button" << true;
        QTest::newRow("window") << "window" << true;
    }
    void focusDecides()
    {
        QFETCH(QString, focus);
        QFETCH(bool, taken);
        FakeBrowserPane player;
        MediaController media(&player);
        MediaKeyFilter filter(&media);
        QList<int> keys;
        filter.setOtherKeys([&](int key, Qt::KeyboardModifiers) {
            keys << key;
            return key != Qt::Key_Return; // the handler leaves Enter alone here
        });

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* spin = new QSpinBox(&window);
        auto* button = new QPushButton(QStringLiteral("b"), &window);
        layout->addWidget(edit);
        layout->addWidget(spin);
        layout->addWidget(button);
        filter.addWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget* target = focus == QLatin1String("edit")     ? static_cast<QWidget*>(edit)
                          : focus == QLatin1String("spin")   ? static_cast<QWidget*>(spin)
                          : focus == QLatin1String("button") ? static_cast<QWidget*>(button)
                                                             : &window;
        target->setFocus();

        QTest::keyClick(target, Qt::Key_5);
        QTest::keyClick(target, Qt::Key_PageDown);
        QCOMPARE(keys, taken ? (QList<int>{Qt::Key_5, Qt::Key_PageDown}) : QList<int>{});
        // A key the handler does not use goes on to the focused widget.
        keys.clear();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(keys, taken ? QList<int>{Qt::Key_Return} : QList<int>{});
        if (focus == QLatin1String("edit"))
            QCOMPARE(edit->text(), QStringLiteral("5"));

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
        QVERIFY(keys.isEmpty());
        Q_UNUSED(otherEdit);
    }
};

QTEST_MAIN(TestMediaKeys)
#include "tst_media_keys_ui.moc"
