#include "base/programfolder.h"
#include "lists/filesecretstore.h"
#include "lists/listscontroller.h"
#include "lists/ui/listwindow.h"
#include "lists/userlists.h"
#include "support/fakes.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

namespace {
ListWindow::Options windowOptions(bool turkish, bool contentServerConfigured = false)
{
    ListWindow::Options options;
    options.turkish = turkish;
    options.contentServerConfigured = contentServerConfigured;
    return options;
}
} // namespace

class TestListsWindowUi final : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        TempHome home;
        FileSecretStore secrets{home.file(QStringLiteral("lists/secrets.json"))};
        QList<QList<UserList>> applied;
        QStringList refreshed;
        std::unique_ptr<ListsController> lists;

        explicit Fixture(bool turkish)
        {
            ListsController::Services services;
            services.apply = [this](const QList<UserList>& l) { applied.append(l); };
            services.refresh = [this](const QString& id) { refreshed.append(id); };
            lists = std::make_unique<ListsController>(home.path(), secrets, services, turkish);
            lists->load(QStringLiteral("playlist=/srv/conf.m3u\n"));
            for (const char* name : {"/srv/bir.m3u", "/srv/iki.m3u"}) {
                UserList l;
                l.kind = UserList::Kind::File;
                l.location = QString::fromLatin1(name);
                lists->add(l);
            }
        }
        QStringList appliedNames() const
        {
            QStringList names;
            for (const UserList& l : applied.last())
                if (l.enabled)
                    names.append(l.name);
            return names;
        }
    };

    static QPushButton* button(ListWindow& window, const QString& name)
    {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->accessibleName() == name)
                return b;
        return nullptr;
    }

private slots:
    void language_data()
    {
        QTest::addColumn<bool>("turkish");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("remove");
        QTest::newRow("Turkish") << true << QStringLiteral("Kanal Listeleri")
                                 << QStringLiteral("Kaldır");
        QTest::newRow("English") << false << QStringLiteral("Channel lists")
                                 << QStringLiteral("Remove");
    }

    // Every control can be reached with Tab and says what it is to a screen reader.
    void language()
    {
        QFETCH(bool, turkish);
        QFETCH(QString, title);
        QFETCH(QString, remove);
        Fixture f(turkish);
        ListWindow window(*f.lists, windowOptions(turkish));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), title);
        QVERIFY(button(window, remove));
        QVERIFY(!window.table()->accessibleName().isEmpty());
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            QVERIFY2(!b->accessibleName().isEmpty() || !b->text().isEmpty(), qPrintable(b->text()));
            QVERIFY(b->focusPolicy() & Qt::TabFocus);
        }
        QCOMPARE(window.table()->topLevelItemCount(), 3);
        QVERIFY(!window.findChild<QLabel*>("contentServerNote")->isVisible());
        QVERIFY(!window.findChild<QLabel*>("secretNote")->isVisible());
        window.setSecretFallbackShown(true);
        QVERIFY(window.findChild<QLabel*>("secretNote")->isVisible());
    }

    void contentServerNote()
    {
        Fixture f(true);
        ListWindow window(*f.lists, windowOptions(true, true));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel* note = window.findChild<QLabel*>("contentServerNote");
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains(QStringLiteral("content-server=")));
    }

    // The "last channel at start" box shows the setting, writes each change, and
    // shows the old state again, with a message, when the change was not kept.
    void resumeBox()
    {
        Fixture f(false);
        {
            ListWindow plain(*f.lists, windowOptions(false));
            QVERIFY(!plain.findChild<QCheckBox*>("resumeLastChannel"));
        }
        bool stored = true;
        bool keeps = true;
        QList<bool> asked;
        ListWindow::Options options;
        options.resumeEnabled = [&] { return stored; };
        options.setResume = [&](bool on) {
            asked << on;
            if (keeps)
                stored = on;
            return keeps;
        };
        ListWindow window(*f.lists, options);
        auto* box = window.findChild<QCheckBox*>("resumeLastChannel");
        QVERIFY(box);
        QVERIFY(box->isChecked());
        box->click();
        QVERIFY(!stored);
        QVERIFY(!box->isChecked());
        keeps = false;
        // The warning is answered as soon as it shows.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start();
        box->click();
        closer.stop();
        QCOMPARE(asked, (QList<bool>{false, true}));
        QVERIFY(!stored);
        QVERIFY(!box->isChecked());
    }

    // Space on a row turns the list off and on, and the server hears of it.
    void spaceTurnsAListOff()
    {
        Fixture f(false);
        ListWindow window(*f.lists, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget* table = window.table();
        table->setFocus();
        table->setCurrentItem(table->topLevelItem(1));
        QCOMPARE(f.appliedNames(), (QStringList{"conf", "bir", "iki"}));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(f.appliedNames(), (QStringList{"conf", "iki"}));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(f.appliedNames(), (QStringList{"conf", "bir", "iki"}));
    }

    void buttons_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("conf line stays where the file puts it")
            << 0 << QString() << QStringList{"conf", "bir", "iki"} << QStringList{"Refresh"};
        QTest::newRow("first own list moves down")
            << 1 << QStringLiteral("Move down") << QStringList{"conf", "iki", "bir"}
            << QStringList{"Rename", "Move up", "Refresh", "Remove"};
        QTest::newRow("last own list moves up, not above the file's")
            << 2 << QStringLiteral("Move up") << QStringList{"conf", "iki", "bir"}
            << QStringList{"Rename", "Move down", "Refresh", "Remove"};
    }

    // Lists of zavrek.conf are changed in the file; the window's own lists move among
    // themselves, and the selection follows the list that moved.
    void buttons()
    {
        QFETCH(int, row);
        QFETCH(QString, press);
        QFETCH(QStringList, order);
        QFETCH(QStringList, enabled);
        Fixture f(false);
        ListWindow window(*f.lists, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.table()->setCurrentItem(window.table()->topLevelItem(row));
        if (!press.isEmpty()) {
            QPushButton* b = button(window, press);
            QVERIFY(b && b->isEnabled());
            QTest::keyClick(b, Qt::Key_Space);
        }
        QCOMPARE(f.appliedNames(), order);
        QStringList active;
        for (const char* name : {"Rename", "Move up", "Move down", "Refresh", "Remove"})
            if (button(window, QLatin1String(name))->isEnabled())
                active.append(QLatin1String(name));
        QCOMPARE(active, enabled);
    }

    // A provider login: the password is never shown while typed, and goes to the
    // secret store, not to the lists' file.
    void addProviderLogin()
    {
        Fixture f(true);
        ListWindow window(*f.lists, windowOptions(true));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool filled = false;
        QTimer::singleShot(0, &window, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            const struct
            {
                const char* name;
                const char* text;
            } fields[] = {{"Sunucu adresi", "panel.example:8080"},
                          {"Kullanıcı adı", "ali"},
                          {"Şifre", "gizli-parola"},
                          {"Listenin adı (isteğe bağlı)", "Sağlayıcım"}};
            for (const auto& field : fields) {
                QLineEdit* edit = nullptr;
                for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
                    if (e->accessibleName() == QString::fromUtf8(field.name))
                        edit = e;
                QVERIFY2(edit, field.name);
                // Typed where the test's keyboard can, pasted where it cannot.
                const QString text = QString::fromUtf8(field.text);
                const bool ascii = std::all_of(text.cbegin(), text.cend(),
                                               [](QChar c) { return c.unicode() < 128; });
                if (ascii)
                    QTest::keyClicks(edit, text);
                else
                    edit->insert(text);
                if (QByteArray(field.name) == "Şifre")
                    QCOMPARE(edit->echoMode(), QLineEdit::Password);
            }
            filled = true;
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        button(window, QStringLiteral("Sağlayıcı girişi ekle"))->click();
        QVERIFY(filled);
        const UserList added = f.lists->lists().last();
        QCOMPARE(added.kind, UserList::Kind::Provider);
        QCOMPARE(added.name, QStringLiteral("Sağlayıcım"));
        QCOMPARE(added.location, QStringLiteral("http://panel.example:8080"));
        QCOMPARE(added.user, QStringLiteral("ali"));
        QCOMPARE(f.secrets.read(UserLists::secretKey(added.id)).value,
                 QStringLiteral("gizli-parola"));
        QVERIFY(!readWholeFile(f.home.file(QStringLiteral("lists/lists.json")))
                     ->contains("gizli-parola"));
        QCOMPARE(window.rowOf(added.id), 3);
    }

    void refreshAsksTheServer()
    {
        Fixture f(false);
        ListWindow window(*f.lists, {});
        window.table()->setCurrentItem(window.table()->topLevelItem(2));
        button(window, QStringLiteral("Refresh"))->click();
        QCOMPARE(f.refreshed, QStringList{f.lists->lists()[2].id});
    }

    void stateInPlainWords()
    {
        Fixture f(true);
        const QString id = f.lists->lists()[1].id;
        UserListState state;
        state.channels = 20001;
        state.updated = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600 - 60);
        state.lastError = {QStringLiteral("sunucu bir hata verdi (HTTP 500)"),
                           QStringLiteral("the server failed (HTTP 500)")};
        f.lists->setState(id, state);
        ListWindow window(*f.lists, windowOptions(true));
        const QTreeWidgetItem* item = window.table()->topLevelItem(window.rowOf(id));
        QCOMPARE(item->text(2), QStringLiteral("20.001 kanal"));
        QCOMPARE(item->text(3), QStringLiteral("güncellendi: 3 saat önce"));
        QCOMPARE(item->text(4),
                 QStringLiteral("son deneme başarısız: sunucu bir hata verdi (HTTP 500)"));
        QCOMPARE(window.table()->topLevelItem(0)->text(2), QStringLiteral("henüz okunmadı"));
    }
};

QTEST_MAIN(TestListsWindowUi)
#include "tst_lists_window_ui.moc"
