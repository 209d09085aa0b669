// A pane's gestures are given out once, and only while fresh: a page answers a
// click at once, and a click long ago was for something else.
#include "panes/usergestures.h"

#include <QTest>

class TestUserGestures final : public QObject
{
    Q_OBJECT

private slots:
    void takenOnceWhileFresh_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("granted");
        QTest::newRow("nothing done") << false << qint64(0) << false;
        QTest::newRow("at once") << true << qint64(0) << true;
        QTest::newRow("moments later") << true << qint64(400) << true;
        QTest::newRow("at the limit") << true << UserGestures::FreshMs << true;
        QTest::newRow("too late") << true << UserGestures::FreshMs + 1 << false;
        QTest::newRow("long ago") << true << qint64(3600000) << false;
        // A clock that went back proves nothing about when the user acted.
        QTest::newRow("clock went back") << true << qint64(-5) << false;
    }
    void takenOnceWhileFresh()
    {
        QFETCH(bool, recorded);
        QFETCH(qint64, age);
        QFETCH(bool, granted);
        qint64 now = 1000000;
        UserGestures gestures([&now] { return now; });
        if (recorded)
            gestures.record();
        now += age;
        QCOMPARE(gestures.take(), granted);
        // Taken or too old, it is gone.
        QVERIFY(!gestures.take());
    }

    // A new document in the pane gets nothing of a click on the one before.
    void aNewDocumentForgetsTheGesture()
    {
        qint64 now = 0;
        UserGestures gestures([&now] { return now; });
        gestures.record();
        gestures.forget();
        QVERIFY(!gestures.take());
        gestures.record();
        QVERIFY(gestures.take());
    }

    // Two clicks in a row before the page asked: still one request granted.
    void gesturesDoNotAddUp()
    {
        qint64 now = 0;
        UserGestures gestures([&now] { return now; });
        gestures.record();
        now += 100;
        gestures.record();
        QVERIFY(gestures.take());
        QVERIFY(!gestures.take());
        now += 100;
        gestures.record();
        QVERIFY(gestures.take());
    }
};

QTEST_GUILESS_MAIN(TestUserGestures)
#include "tst_user_gestures.moc"
