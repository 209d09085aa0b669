// A list that changes while its menu is open, in the real web engine: the server
// reads the changed file by itself, and the open menu takes the new channels in
// place, as the user left it (scrolled, groups folded or opened, a search typed,
// a row focused), without setting a title, which would be a selection.

#include "panes/ui/webengineenvironment.h"
#include "service/embeddedserver.h"
#include "support/e2epages.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <memory>

using namespace zavrek;
using namespace zavrek::server;

namespace {

// Five groups of fifty: a list that long opens with its first group unfolded.
QByteArray listWith(const QStringList& extra)
{
    QByteArray m3u = "#EXTM3U\n";
    for (int i = 0; i < 250; ++i) {
        const QByteArray n = QByteArray::number(i);
        m3u += "#EXTINF:-1 tvg-id=\"k" + n + "\" group-title=\"Grup " + QByteArray::number(i / 50) +
               "\",Kanal " + n + "\nhttp://s.test/" + n + ".ts\n";
    }
    for (const QString& name : extra)
        m3u += "#EXTINF:-1 group-title=\"Grup 0\"," + name.toUtf8() + "\nhttp://s.test/" +
               QUrl::toPercentEncoding(name) + ".ts\n";
    return m3u;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace

class TestServerListsE2e final : public QObject
{
    Q_OBJECT

private:
    QVariant js(const QString& script) { return runJs(m_view->page(), script); }
    // Which groups are open, in the menu's order: "Grup 0:true Grup 1:false ...".
    QString groupsOpen()
    {
        return js(QStringLiteral(
                      "Array.from(document.querySelectorAll('.ghead:not(.mine) .group-head'))"
                      ".map(function(b){return b.querySelector('.glabel').textContent+':'+"
                      "b.getAttribute('aria-expanded');}).join(' ')"))
            .toString();
    }

    std::unique_ptr<QWebEngineView> m_view;

private slots:
    void initTestCase()
    {
        m_view = std::make_unique<QWebEngineView>();
        m_view->resize(320, 480);
        m_view->show();
    }
    void cleanupTestCase() { m_view.reset(); }

    void anOpenMenuTakesAChangedList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("added");
        QTest::newRow("scrolled, groups folded and opened") << QString() << "Yeni Kanal";
        QTest::newRow("searching") << "yeni"
                                   << "Yeni Şov";
    }

    void anOpenMenuTakesAChangedList()
    {
        QFETCH(QString, search);
        QFETCH(QString, added);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ev.m3u"));
        QVERIFY(writeFile(file, listWith({})));
        ServerOptions o = ServerOptions::defaults();
        ListSource source;
        source.id = QStringLiteral("ev");
        source.name = QStringLiteral("Ev");
        source.playlist = file;
        o.lists = {source};
        o.listCache = dir.filePath(QStringLiteral("copies"));
        o.log = [](const QString&) {};
        EmbeddedServer server;
        QVERIFY(server.start(o, EmbeddedServer::Access::Open));
        QVERIFY(loadPage(
            *m_view,
            QStringLiteral("http://127.0.0.1:%1/zavrek_tr_v3/menu4.asp").arg(server.port()),
            15000));
        QVERIFY(waitFor([&] { return js(QStringLiteral("!!window.zavrekMenu")).toBool(); }));
        QCOMPARE(js(QStringLiteral("zavrekMenu.count")).toInt(), 250);

        // As the user leaves it: the first group folded, the third opened, a
        // row of it focused, scrolled down; or a search typed.
        js(QStringLiteral("document.querySelector('.group-head[data-g=\"0\"]').click();"
                          "document.querySelector('.group-head[data-g=\"2\"]').click();true"));
        if (search.isEmpty()) {
            js(QStringLiteral("document.getElementById('list').scrollTop=600;"
                              "document.dispatchEvent(new Event('scroll'));true"));
            QVERIFY(waitFor([&] {
                return js(QStringLiteral("!!document.querySelector('.ch[data-id=\"ev.k110\"]')"))
                    .toBool();
            }));
            js(QStringLiteral("document.querySelector('.ch[data-id=\"ev.k110\"]').focus();true"));
        } else {
            js(QStringLiteral("document.getElementById('q').focus();true"));
            QTest::keyClicks(m_view->focusProxy(), search);
            QVERIFY(waitFor([&] {
                return js(QStringLiteral("!document.getElementById('noresult').hidden")).toBool();
            }));
        }
        const QString title = m_view->page()->title();
        const QString groups = groupsOpen();
        const int scrolled =
            js(QStringLiteral("document.getElementById('list').scrollTop")).toInt();
        if (search.isEmpty())
            QVERIFY(scrolled > 0);

        QVERIFY(writeFile(file, listWith({added})));
        // The server looks at the file every few seconds, the menu at its page
        // every fifteen.
        QVERIFY2(
            waitFor([&] { return js(QStringLiteral("zavrekMenu.count")).toInt() == 251; }, 60000),
            "the open menu did not take the changed list");

        QCOMPARE(m_view->page()->title(), title);
        QCOMPARE(js(QStringLiteral("document.getElementById('q').value")).toString(), search);
        QCOMPARE(js(QStringLiteral("document.getElementById('list').scrollTop")).toInt(), scrolled);
        if (search.isEmpty()) {
            QCOMPARE(groupsOpen(), groups);
            QCOMPARE(js(QStringLiteral("document.activeElement.dataset.id")).toString(),
                     QStringLiteral("ev.k110"));
        } else {
            // The search found the new channel.
            QVERIFY(js(QStringLiteral("document.getElementById('noresult').hidden")).toBool());
            QCOMPARE(js(QStringLiteral("Array.from(document.querySelectorAll('#rows .ch .name'))"
                                       ".map(function(e){return e.textContent;}).join(',')"))
                         .toString(),
                     added);
            QCOMPARE(js(QStringLiteral("document.activeElement.id")).toString(),
                     QStringLiteral("q"));
        }
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestServerListsE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_lists_e2e.moc"
