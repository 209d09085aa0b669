/*
 * Tests ListsController, which merges conf lists with lists added from the window, saves lists
 * under a home folder and their passwords in a SecretStore. It hands the full list set to
 * Services::apply after each change, asks Services::refresh to reload a single list, and reports
 * problems through Services::log. MemorySecrets keeps secrets in a map; it can refuse writes or
 * hold read replies until answer() runs, which lets the tests check that loading never blocks on
 * the store. Served records every apply and refresh call. Each test builds controllers on a fresh
 * TempHome, and some then build a second controller on the same home to check what survives a
 * restart.
 */
#include "base/programfolder.h"
#include "lists/filesecretstore.h"
#include "lists/listscontroller.h"
#include "lists/openedaddresses.h"
#include "lists/userlists.h"
#include "support/fakes.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

namespace {
class MemorySecrets final : public SecretStore
{
public:
    // A read while answerLater is set counts as one the caller waited for; tests expect none.
    Read read(const QString& key) override
    {
        if (answerLater)
            ++waitedFor;
        return values.contains(key) ? Read{Outcome::Done, values[key]} : Read{Outcome::Missing, {}};
    }
    // As the desktop's store: the answer comes from the event loop, when answer() runs.
    void readAsync(const QString& key, std::function<void(const Read&)> done) override
    {
        // When replies are not deferred, the base class's readAsync is used unchanged.
        if (!answerLater) {
            SecretStore::readAsync(key, std::move(done));
            return;
        }
        // The reply captures this and a copy of the key, so MemorySecrets must outlive any pending
        // reply.
        pending.append([this, key, done = std::move(done)] {
            done(values.contains(key) ? Read{Outcome::Done, values[key]}
                                      : Read{Outcome::Missing, {}});
        });
    }
    void answer()
    {
        // The queue is swapped out before the replies run, so a reply that starts a new read adds
        // to a fresh queue instead of the one being iterated.
        for (const auto& reply : std::exchange(pending, {}))
            reply();
    }
    Outcome write(const QString& key, const QString& value) override
    {
        // A refused write stores nothing and reports Unavailable.
        if (refuse)
            return Outcome::Unavailable;
        values[key] = value;
        return Outcome::Done;
    }
    Outcome remove(const QString& key) override
    {
        // Removing an absent key reports Missing.
        return values.remove(key) ? Outcome::Done : Outcome::Missing;
    }
    QMap<QString, QString> values;
    bool refuse = false;
    bool answerLater = false;
    // Reads that blocked the caller while answerLater was set.
    int waitedFor = 0;
    QList<std::function<void()>> pending;
};

struct Served
{
    // Each entry is the whole list set from one apply call, disabled lists included.
    QList<QList<UserList>> applied;
    QStringList refreshed;

    ListsController::Services services()
    {
        ListsController::Services s;
        s.apply = [this](const QList<UserList>& lists) { applied.append(lists); };
        s.refresh = [this](const QString& id) { refreshed.append(id); };
        return s;
    }
    // The lists the server shows.
    QStringList lastIds() const
    {
        QStringList ids;
        // This needs at least one apply; disabled lists are filtered out because the server does
        // not show them.
        for (const UserList& l : applied.last())
            if (l.enabled)
                ids.append(l.id);
        return ids;
    }
};

// A provider list carries a user and password; the password is what the secret store must keep.
UserList provider(const QString& password)
{
    UserList l;
    l.kind = UserList::Kind::Provider;
    l.location = QStringLiteral("http://panel.example:8080");
    l.user = QStringLiteral("ali");
    l.password = password;
    return l;
}
} // namespace

class TestListsController final : public QObject
{
    Q_OBJECT

private slots:
    // The server gets conf lists first, then the window's, each with its secret,
    // and only those that are on; a restart gives it the same.
    void servedListsSurviveARestart()
    {
        TempHome home;
        MemorySecrets secrets;
        const QString conf = QStringLiteral("playlist=/srv/a.m3u\n");
        QString providerId;
        {
            Served served;
            ListsController lists(home.path(), secrets, served.services(), true);
            // Loading applies once straight away, with the conf list alone.
            lists.load(conf);
            QCOMPARE(served.applied.size(), 1);
            providerId = lists.add(provider(QStringLiteral("pw1")));
            UserList file;
            file.kind = UserList::Kind::File;
            file.location = QStringLiteral("/srv/b.m3u");
            const QString fileId = lists.add(file);
            // The disabled file list must still be there after the restart below.
            QVERIFY(lists.setEnabled(fileId, false));
        }
        Served served;
        // Same home and same store, so this controller reads back what the one above saved.
        ListsController lists(home.path(), secrets, served.services(), true);
        lists.load(conf);
        const QList<UserList> applied = served.applied.last();
        // The order is the conf list first, then the added lists in the order they were added.
        QCOMPARE(applied.size(), 3);
        QVERIFY(applied[0].fromConf);
        QCOMPARE(applied[1].id, providerId);
        QCOMPARE(applied[1].password, QStringLiteral("pw1"));
        // Off, but still the server's: its copy stays for when it is on again.
        QVERIFY(!applied[2].enabled);
        QCOMPARE(lists.lists().size(), 3);
        QVERIFY(!lists.lists()[2].enabled);
        // Nothing of the password on disk, and the folder is the user's alone.
        QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The password must appear in no saved file, and no file may be readable by group or
            // others.
            QVERIFY2(!readWholeFile(path)->contains("pw1"), qPrintable(path));
            QCOMPARE(QFileInfo(path).permissions() &
                         (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                     QFileDevice::Permissions());
        }
    }

    // The desktop's store answers when it can: load() does not wait for it, the list
    // is left out until its secret is in, and is served the moment it is.
    void secretThatArrivesLater()
    {
        TempHome home;
        MemorySecrets secrets;
        const QString conf = QStringLiteral("playlist=/srv/a.m3u\n");
        QString withSecret;
        QString secretGone;
        {
            Served served;
            ListsController lists(home.path(), secrets, served.services(), false);
            lists.load(conf);
            withSecret = lists.add(provider(QStringLiteral("pw1")));
            secretGone = lists.add(provider(QStringLiteral("pw2")));
        }
        // The second provider's secret is gone, so its deferred read will answer Missing.
        secrets.values.remove(UserLists::secretKey(secretGone));
        secrets.answerLater = true;
        Served served;
        QStringList logged;
        auto services = served.services();
        services.log = [&logged](const QString& line) { logged.append(line); };
        ListsController lists(home.path(), secrets, services, false);
        lists.load(conf);
        // Load queued one read per provider without blocking, and applied at once with only the
        // conf list, though the controller itself already holds all three lists.
        QCOMPARE(secrets.waitedFor, 0);
        QCOMPARE(secrets.pending.size(), 2);
        QCOMPARE(served.applied.size(), 1);
        QCOMPARE(served.lastIds(), QStringList{lists.lists().first().id});
        QCOMPARE(lists.lists().size(), 3);

        // The replies trigger one more apply that adds withSecret. secretGone stays out and
        // produces one log line that carries no password text.
        secrets.answer();
        QCOMPARE(served.applied.size(), 2);
        QCOMPARE(served.lastIds(), (QStringList{lists.lists().first().id, withSecret}));
        QCOMPARE(served.applied.last()[1].password, QStringLiteral("pw1"));
        QCOMPARE(logged.size(), 1);
        QVERIFY(!logged.first().contains(QStringLiteral("pw")));

        // An answer for a controller that is gone reaches nobody.
        {
            // This controller queues two reads of its own, and its load makes the third apply.
            ListsController gone(home.path(), secrets, served.services(), false);
            gone.load(conf);
        }
        QCOMPARE(secrets.pending.size(), 2);
        secrets.answer();
        // Answering the reads of the destroyed controller adds no apply, so the count stays at
        // three.
        QCOMPARE(served.applied.size(), 3);
    }

    void confListsTurnOff()
    {
        TempHome home;
        MemorySecrets secrets;
        Served served;
        ListsController lists(home.path(), secrets, served.services(), false);
        lists.load(QStringLiteral("playlist=/srv/a.m3u\nplaylist=/srv/b.m3u"));
        const QString first = lists.lists().first().id;
        QVERIFY(lists.setEnabled(first, false));
        // Switching a conf list off drops it from what is served.
        QCOMPARE(served.lastIds(), QStringList{lists.lists()[1].id});
        // Conf lines are changed in the file only.
        QVERIFY(!lists.move(first, 1));
        QVERIFY(!lists.remove(first));
        QVERIFY(!lists.rename(first, QStringLiteral("x")));
    }

    void removingTakesSecretAndCopies()
    {
        TempHome home;
        MemorySecrets secrets;
        Served served;
        ListsController lists(home.path(), secrets, served.services(), false);
        lists.load({});
        const QString id = lists.add(provider(QStringLiteral("pw")));
        QCOMPARE(secrets.values.size(), 1);
        // Removing a list deletes its secret, and the apply that follows sends an empty set.
        QVERIFY(lists.remove(id));
        QVERIFY(secrets.values.isEmpty());
        // The server no longer gets it, which drops its copies.
        QVERIFY(served.applied.last().isEmpty());
    }

    // Without anywhere to keep its password a list is not added: it would come back
    // empty after a restart.
    void listWithoutAPlaceForItsSecretIsNotAdded()
    {
        TempHome home;
        MemorySecrets secrets;
        secrets.refuse = true;
        Served served;
        QStringList logged;
        auto services = served.services();
        services.log = [&logged](const QString& line) { logged.append(line); };
        ListsController lists(home.path(), secrets, services, false);
        lists.load({});
        // When the store refuses the write, add returns an empty id, keeps nothing and logs once
        // without the password.
        QVERIFY(lists.add(provider(QStringLiteral("pw"))).isEmpty());
        QVERIFY(lists.lists().isEmpty());
        QCOMPARE(logged.size(), 1);
        QVERIFY(!logged.first().contains(QStringLiteral("pw")));
    }

    void openedStreamsFormAListOfTheirOwn()
    {
        TempHome home;
        MemorySecrets secrets;
        Served served;
        ListsController lists(home.path(), secrets, served.services(), true);
        lists.load({});
        const QString stream = QStringLiteral("http://p.example/live/ali/pw/5.ts");
        // addOpened returns the fixed id of the opened-addresses list, applies it and asks for a
        // refresh of that list only.
        QCOMPARE(lists.addOpened(stream), OpenedAddresses::listId());
        QCOMPARE(served.lastIds(), QStringList{OpenedAddresses::listId()});
        QCOMPARE(served.applied.last().first().name, QStringLiteral("Açılan adresler"));
        QCOMPARE(served.refreshed, QStringList{OpenedAddresses::listId()});
        const QString file = lists.openedFile();
        // The address is saved in the list's own file, which group and others cannot read.
        QVERIFY(readWholeFile(file)->contains(stream.toUtf8()));
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        // The second controller, built with false as its last argument, reads the list back from
        // the same home and reports it under a different name.
        ListsController again(home.path(), secrets, served.services(), false);
        again.load({});
        QCOMPARE(again.lists().last().name, QStringLiteral("Opened addresses"));
        // Removing this list also deletes its file.
        QVERIFY(again.remove(OpenedAddresses::listId()));
        QVERIFY(!QFile::exists(file));
    }
};

QTEST_GUILESS_MAIN(TestListsController)
#include "tst_lists_controller.moc"
