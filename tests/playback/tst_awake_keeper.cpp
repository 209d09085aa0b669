#include "playback/awakekeeper.h"
#include "playback/mediacontroller.h"
#include "support/fakebrowserpane.h"

#include <QtTest>

namespace {
using Hold = ScreenAwake::Hold;

class FakeScreenAwake final : public ScreenAwake
{
public:
    void hold(Hold h) override { holds << h; }
    QList<Hold> holds;
};

QString report(const QString& status, bool video)
{
    return QStringLiteral("m{\"status\":\"%1\",\"volume\":1,\"muted\":false,\"live\":true,"
                          "\"video\":%2,\"doc\":\"d\"}")
        .arg(status, video ? QStringLiteral("true") : QStringLiteral("false"));
}
} // namespace

Q_DECLARE_METATYPE(QList<Hold>)

class TestAwakeKeeper final : public QObject
{
    Q_OBJECT

private slots:
    // The element's states one after another, and what is held after each.
    void follows_data()
    {
        QTest::addColumn<QStringList>("states"); // "status video|sound"
        QTest::addColumn<QList<Hold>>("holds");  // what the desktop is asked, in order
        QTest::newRow("video plays then pauses")
            << QStringList{"waiting video", "playing video", "paused video"}
            << QList<Hold>{Hold::Screen, Hold::None};
        QTest::newRow("stop") << QStringList{"playing video", "stopped video"}
                              << QList<Hold>{Hold::Screen, Hold::None};
        QTest::newRow("error") << QStringList{"playing video", "error video"}
                               << QList<Hold>{Hold::Screen, Hold::None};
        QTest::newRow("end") << QStringList{"playing video", "ended video"}
                             << QList<Hold>{Hold::Screen, Hold::None};
        QTest::newRow("radio keeps the computer up only")
            << QStringList{"playing sound", "paused sound"}
            << QList<Hold>{Hold::System, Hold::None};
        QTest::newRow("radio then video") << QStringList{"playing sound", "playing video"}
                                          << QList<Hold>{Hold::System, Hold::Screen};
        QTest::newRow("page without an element")
            << QStringList{"playing video", "none sound"} << QList<Hold>{Hold::Screen, Hold::None};
        QTest::newRow("never plays")
            << QStringList{"paused video", "stopped video"} << QList<Hold>{};
    }
    void follows()
    {
        QFETCH(QStringList, states);
        QFETCH(QList<Hold>, holds);
        FakeBrowserPane player;
        MediaController media(&player);
        FakeScreenAwake awake;
        {
            AwakeKeeper keeper(media, awake);
            for (const QString& s : states)
                player.emitMediaReport(report(s.section(' ', 0, 0), s.endsWith("video")));
            QCOMPARE(awake.holds, holds);
        }
        // Gone with the keeper (the program's exit): nothing stays held.
        QVERIFY(awake.holds.isEmpty() || awake.holds.constLast() == Hold::None);
    }
};

QTEST_GUILESS_MAIN(TestAwakeKeeper)
#include "tst_awake_keeper.moc"
