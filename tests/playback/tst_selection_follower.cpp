/*
 * Tests SelectionFollower, which reads and sets a menu's selection through hooks, reports each new
 * selection once, and stores channels through the ResumeChannel it is given. Rig wires the
 * selection, select and changed hooks to plain fields. A test therefore sets the selection by
 * assignment and reads back what the follower selected and reported. menuLoaded is fed page
 * addresses to check when the saved channel is selected again at start.
 */
#include "panes/panefallbacks.h"
#include "playback/resumechannel.h"
#include "playback/selectionfollower.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Both channel strings use the id=...*son form that ResumeChannel keeps as a channel. kMenu serves
// as a page address other than the offline one.
const QString kChannel = QStringLiteral("id=trt1*son#baslik=TRT 1");
const QString kOther = QStringLiteral("id=show*son#baslik=Show");
const QString kMenu = QStringLiteral("http://127.0.0.1:4000/menu");

// A menu whose selection the test sets, and the follower over it.
struct Rig
{
    explicit Rig(bool resumeOn = true, const QString& saved = QString())
    {
        // The saved channel is written through a separate, enabled ResumeChannel. That way it is
        // on disk even for rows where the one under test is off.
        if (!saved.isEmpty())
            ResumeChannel(file(), true).remember(saved);
        resume = std::make_unique<ResumeChannel>(file(), resumeOn);
        SelectionFollower::Hooks hooks;
        hooks.selection = [this] { return selection; };
        // select also sets selection, so the follower's next read sees its own choice.
        hooks.select = [this](const QString& title) {
            selects << title;
            selection = title;
        };
        hooks.changed = [this](const QString& s) { changes << s; };
        // The follower takes a reference to resume, so resume must be created first. Because it is
        // declared earlier, resume is also destroyed after the follower.
        follower = std::make_unique<SelectionFollower>(*resume, std::move(hooks));
    }
    QString file() const { return dir.filePath(QStringLiteral("last-channel")); }

    // Declared first, the temporary directory is destroyed last, after resume and follower are
    // gone.
    QTemporaryDir dir;
    QString selection;
    QStringList selects;
    QStringList changes;
    std::unique_ptr<ResumeChannel> resume;
    std::unique_ptr<SelectionFollower> follower;
};

} // namespace

// The selection as the channel keys, the player windows and the remembered last
// channel follow it, and the last channel played again at start.
class TestSelectionFollower final : public QObject
{
    Q_OBJECT

private slots:
    // Told once per new selection, and the channel is remembered for the next run.
    void eachNewSelectionOnce()
    {
        Rig rig;
        rig.selection = kChannel;
        rig.follower->selectionMayHaveChanged();
        // The repeated call with an unchanged selection reports nothing.
        rig.follower->selectionMayHaveChanged();
        rig.selection = kOther;
        rig.follower->selectionMayHaveChanged();
        QCOMPARE(rig.changes, (QStringList{kChannel, kOther}));
        QCOMPARE(ResumeChannel(rig.file(), true).saved(), kOther);
    }

    void lastChannelAtStart_data()
    {
        QTest::addColumn<bool>("resumeOn");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("selectedBefore");
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QStringList>("selects");
        // The offline address from PaneFallbacks with these arguments is the page that must not
        // trigger the replay.
        const QString offline = PaneFallbacks::offlineAddress(true, QString(), QString());
        QTest::newRow("the first menu page plays it")
            << true << kChannel << QString() << QStringList{kMenu} << QStringList{kChannel};
        QTest::newRow("once, not at every load")
            << true << kChannel << QString() << QStringList{kMenu, kMenu} << QStringList{kChannel};
        QTest::newRow("not the offline page, the menu after it")
            << true << kChannel << QString() << QStringList{offline, kMenu}
            << QStringList{kChannel};
        QTest::newRow("the offline page alone plays nothing")
            << true << kChannel << QString() << QStringList{offline} << QStringList{};
        // A selection made before the menu loads prevents the replay.
        QTest::newRow("a channel selected already wins")
            << true << kChannel << kOther << QStringList{kMenu} << QStringList{};
        QTest::newRow("turned off")
            << false << kChannel << QString() << QStringList{kMenu} << QStringList{};
        QTest::newRow("nothing saved")
            << true << QString() << QString() << QStringList{kMenu} << QStringList{};
    }
    void lastChannelAtStart()
    {
        QFETCH(bool, resumeOn);
        QFETCH(QString, saved);
        QFETCH(QString, selectedBefore);
        QFETCH(QStringList, loads);
        QFETCH(QStringList, selects);
        Rig rig(resumeOn, saved);
        rig.selection = selectedBefore;
        for (const QString& url : loads)
            rig.follower->menuLoaded(url);
        QCOMPARE(rig.selects, selects);
        // What plays again is followed as any selection is.
        if (!selects.isEmpty())
            QCOMPARE(rig.changes, selects);
    }
};

QTEST_GUILESS_MAIN(TestSelectionFollower)
#include "tst_selection_follower.moc"
