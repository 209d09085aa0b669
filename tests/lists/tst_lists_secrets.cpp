/*
 * Tests SecretKeeper, which keeps list secrets in a desktop secret store when one answers and
 * otherwise in a FileSecretStore JSON file, telling the user of the fallback through a callback.
 * FakeDesktopStore plays the desktop store in three ways: present and answering, present and
 * returning Unavailable for every call, or absent, given as a null pointer. It also queues
 * asynchronous reads until answer() runs them. The tests check where secrets land, the file's
 * permissions, that removing leaves no copy, that a file copy moves to the desktop store once it
 * answers, and that a broken file reads as empty.
 */
#include "base/programfolder.h"
#include "lists/filesecretstore.h"
#include "lists/secretkeeper.h"
#include "support/fakes.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtTest>

#include <functional>
#include <utility>

namespace {
// A desktop secret store that answers, or not, as the test says.
class FakeDesktopStore final : public SecretStore
{
public:
    // When answers is false, every call returns Unavailable and nothing is kept.
    explicit FakeDesktopStore(bool answers) : m_answers(answers) {}
    Read read(const QString& key) override
    {
        if (!m_answers)
            return {Outcome::Unavailable, {}};
        // Returns Done with the value when the key is held, and Missing otherwise.
        return m_values.contains(key) ? Read{Outcome::Done, m_values[key]}
                                      : Read{Outcome::Missing, {}};
    }
    // Later, when the test runs answer(), as the desktop's store does.
    void readAsync(const QString& key, std::function<void(const Read&)> done) override
    {
        // The key and callback are moved into a queued closure, and read() runs only when answer()
        // empties the queue, so the reply reflects m_answers and m_values at that time, not at the
        // call.
        m_pending.append([this, key, done = std::move(done)] { done(read(key)); });
    }
    void answer()
    {
        // std::exchange empties m_pending before the replies run, so a callback that queues
        // another read is kept for the next answer() instead of changing the list being walked.
        for (const auto& reply : std::exchange(m_pending, {}))
            reply();
    }
    Outcome write(const QString& key, const QString& value) override
    {
        if (!m_answers)
            return Outcome::Unavailable;
        m_values[key] = value;
        return Outcome::Done;
    }
    Outcome remove(const QString& key) override
    {
        if (!m_answers)
            return Outcome::Unavailable;
        // QMap::remove returns how many entries it removed, so a key never written gives Missing.
        return m_values.remove(key) ? Outcome::Done : Outcome::Missing;
    }

    // The fields are public so that tests can seed values and see what landed in this store.
    bool m_answers;
    QMap<QString, QString> m_values;
    QList<std::function<void()>> m_pending;
};
} // namespace

class TestListsSecrets final : public QObject
{
    Q_OBJECT

private slots:
    void keeper_data()
    {
        QTest::addColumn<int>("desktop"); // 0 none, 1 answers, 2 does not answer
        QTest::addColumn<bool>("inFile");
        QTest::addColumn<int>("notices");
        // With an answering store nothing reaches the file and no notice is given; otherwise both
        // writes go to the file and the user hears of it once, not once per write.
        QTest::newRow("desktop store answers") << 1 << false << 0;
        QTest::newRow("desktop store silent") << 2 << true << 1;
        QTest::newRow("no desktop store") << 0 << true << 1;
    }

    // Wherever the secret lands, it can be read back, the user hears of the
    // fallback once, and removing the list leaves no copy anywhere.
    void keeper()
    {
        QFETCH(int, desktop);
        QFETCH(bool, inFile);
        QFETCH(int, notices);

        TempHome home;
        const QString path = home.file(QStringLiteral("lists/secrets.json"));
        // Mode 0 passes a null desktop store. The keeper takes ownership of the fake through the
        // unique_ptr, while the raw pointer is kept for inspecting it.
        FakeDesktopStore* fake = desktop ? new FakeDesktopStore(desktop == 1) : nullptr;
        QStringList heard;
        SecretKeeper keeper(std::unique_ptr<SecretStore>(fake),
                            std::make_unique<FileSecretStore>(path),
                            [&heard](const QString& text) { heard.append(text); });

        QCOMPARE(keeper.write(QStringLiteral("list-u1"), QStringLiteral("pw1")),
                 SecretStore::Outcome::Done);
        QCOMPARE(keeper.write(QStringLiteral("list-u2"), QStringLiteral("pw2")),
                 SecretStore::Outcome::Done);
        QCOMPARE(keeper.read(QStringLiteral("list-u1")).value, QStringLiteral("pw1"));
        QCOMPARE(heard.size(), notices);
        QCOMPARE(QFile::exists(path), inFile);
        if (inFile) {
            // The file must grant nothing to group or others yet be readable by its owner, and its
            // folder must be neither readable by group or others nor enterable by others.
            const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                QFileDevice::WriteOther | QFileDevice::ExeOther;
            QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
            QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOwner);
            QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() &
                         (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
        } else {
            // This branch runs only with desktop 1, so fake is not null here.
            QCOMPARE(fake->m_values.value(QStringLiteral("list-u2")), QStringLiteral("pw2"));
        }

        QCOMPARE(keeper.remove(QStringLiteral("list-u1")), SecretStore::Outcome::Done);
        QCOMPARE(keeper.read(QStringLiteral("list-u1")).outcome, SecretStore::Outcome::Missing);
        QCOMPARE(keeper.read(QStringLiteral("list-u2")).value, QStringLiteral("pw2"));
        // The removed secret's text must be gone from the file's bytes, not only from its entries.
        if (inFile)
            QVERIFY(!readWholeFile(path)->contains("pw1"));
        QCOMPARE(keeper.remove(QStringLiteral("list-u2")), SecretStore::Outcome::Done);
        // Removing the last secret deletes the file instead of leaving an empty one.
        QVERIFY(!QFile::exists(path));
        // Reads and removals add no further notices.
        QCOMPARE(heard.size(), notices);
    }

    // A secret written to the file while the desktop store was away is still found
    // when the store answers again, and moving it there leaves no copy in the file.
    void fileCopyFollowsTheStore()
    {
        TempHome home;
        const QString path = home.file(QStringLiteral("secrets.json"));
        // The file is written before the keeper exists, so it holds a secret kept while the
        // desktop store was away.
        FileSecretStore(path).write(QStringLiteral("list-u1"), QStringLiteral("old"));
        auto* fake = new FakeDesktopStore(true);
        SecretKeeper keeper(std::unique_ptr<SecretStore>(fake),
                            std::make_unique<FileSecretStore>(path), {});
        // The desktop store lacks the key, so the read falls back to the file.
        QCOMPARE(keeper.read(QStringLiteral("list-u1")).value, QStringLiteral("old"));
        keeper.write(QStringLiteral("list-u1"), QStringLiteral("new"));
        // The file's only secret now lives in the desktop store, so the file is deleted.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(keeper.read(QStringLiteral("list-u1")).value, QStringLiteral("new"));
    }

    void readLater_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("notices");
        QTest::newRow("desktop store has it") << true << QStringLiteral("desk") << 0;
        QTest::newRow("desktop store silent: the file's") << false << QStringLiteral("file") << 1;
    }

    // Read without waiting, the secret comes from where read() would take it, once the
    // desktop's store has answered.
    void readLater()
    {
        QFETCH(bool, answers);
        QFETCH(QString, expected);
        QFETCH(int, notices);
        TempHome home;
        const QString path = home.file(QStringLiteral("secrets.json"));
        FileSecretStore(path).write(QStringLiteral("list-u1"), QStringLiteral("file"));
        auto* fake = new FakeDesktopStore(answers);
        // Both stores hold the key with different values, so the value received shows which one
        // answered.
        fake->m_values.insert(QStringLiteral("list-u1"), QStringLiteral("desk"));
        QStringList heard;
        SecretKeeper keeper(std::unique_ptr<SecretStore>(fake),
                            std::make_unique<FileSecretStore>(path),
                            [&heard](const QString& text) { heard.append(text); });
        QStringList got;
        keeper.readAsync(QStringLiteral("list-u1"),
                         [&got](const SecretStore::Read& read) { got.append(read.value); });
        // Nothing arrives before answer(): the keeper waits on the desktop store's reply instead
        // of answering from the file at once.
        QVERIFY(got.isEmpty());
        fake->answer();
        QCOMPARE(got, QStringList{expected});
        QCOMPARE(heard.size(), notices);
    }

    void brokenFileIsEmpty()
    {
        TempHome home;
        const QString path = home.file(QStringLiteral("secrets.json"));
        // The content is not JSON; the store reads it as holding no secrets, and a write replaces
        // it.
        QVERIFY(writeFileAtomically(path, "\x01not json"));
        FileSecretStore store(path);
        QCOMPARE(store.read(QStringLiteral("list-u1")).outcome, SecretStore::Outcome::Missing);
        QCOMPARE(store.write(QStringLiteral("list-u1"), QStringLiteral("pw")),
                 SecretStore::Outcome::Done);
        QCOMPARE(store.read(QStringLiteral("list-u1")).value, QStringLiteral("pw"));
    }
};

QTEST_GUILESS_MAIN(TestListsSecrets)
#include "tst_lists_secrets.moc"
