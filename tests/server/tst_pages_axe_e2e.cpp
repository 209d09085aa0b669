// The reference pages a user meets in the panes, checked by axe-core inside the
// real web engine against WCAG 2.1 A and AA: the player (video, radio, a channel
// that is not there), the welcome page, the banner, the ticker, in both languages
// and under a dark, a warm and a bright theme, and the program's own offline page
// under the same themes. A serious or critical finding fails. The banner and the
// ticker also hold still while the focus is on them and when the user asks.
#include "service/embeddedserver.h"

#include "panes/ui/webengineenvironment.h"
#include "support/axecheck.h"
#include "support/e2epages.h"

#include <QApplication>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using namespace zavrek;
using namespace zavrek::server;

namespace {

struct ThemeColours
{
    const char* name;
    const char* light;
    const char* dark;
};

// The default blue, a warm one and a bright one, as the program sends them.
constexpr ThemeColours kThemes[] = {
    {"Mavi", "C6D3F7", "105DDE"},
    {"Kavun", "FFDFD6", "FF795A"},
    {"Sarı", "FFF395", "FFD000"},
};

} // namespace

class TestPagesAxeE2e final : public QObject
{
    Q_OBJECT

private:
    EmbeddedServer m_server;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;

    // The pages read the language and the theme from cookies, as the program's
    // own requests carry them.
    void setCookies(const QString& language, const ThemeColours& theme)
    {
        const QUrl origin(m_server.baseUrl());
        QWebEngineCookieStore* store = m_profile->cookieStore();
        store->setCookie(QNetworkCookie("zavrek_dil", language.toUtf8()), origin);
        store->setCookie(
            QNetworkCookie("zavrek_renk", QByteArray(theme.light) + '-' + QByteArray(theme.dark)),
            origin);
    }

    void audit(const QString& url)
    {
        // A page the server answers with an error status (a channel that is not
        // there) counts as loaded too: it is what the user sees.
        QVERIFY2(loadPage(*m_view, url, 15000, ErrorStatus::Loads), qPrintable(url));
        QString why;
        const auto findings = axeViolations(m_view->page(), &why);
        QVERIFY2(findings, qPrintable(url + QLatin1String(": ") + why));
        QVERIFY2(findings->isEmpty(), qPrintable(url + QLatin1Char('\n') + axeReport(*findings)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start(ServerOptions::defaults(), EmbeddedServer::Access::Open));
        m_profile = std::make_unique<QWebEngineProfile>();
        m_view = std::make_unique<QWebEngineView>(m_profile.get());
        m_view->resize(468, 370);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_profile.reset();
        m_server.stop();
    }

    void serverPagesHaveNoSeriousFindings_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("theme");
        const char* paths[] = {
            "/wmp_player2.asp?url=zavrek.canli", // video
            "/wmp_player2.asp?url=zavrek.ritim", // radio
            "/wmp_player2.asp?url=yok.boyle",    // no such channel
            "/reklamgoster_orta_v35.asp?a=1",    // welcome
            "/reklamgoster_728_v35.asp?zavrekreklam=1&a=1",
            "/zavrek/altyazi_oku.asp?a=1", // ticker
        };
        for (const char* path : paths)
            for (const char* language : {"tr", "en"})
                for (int theme = 0; theme < int(std::size(kThemes)); ++theme)
                    QTest::addRow("%s %s %s", path, language, kThemes[theme].name)
                        << QString::fromLatin1(path) << QString::fromLatin1(language) << theme;
    }

    void serverPagesHaveNoSeriousFindings()
    {
        QFETCH(QString, path);
        QFETCH(QString, language);
        QFETCH(int, theme);
        setCookies(language, kThemes[theme]);
        audit(m_server.baseUrl() + path);
    }

    void theOfflinePageHasNoSeriousFindings_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("theme");
        for (const QString& language : {QStringLiteral("tr"), QStringLiteral("en")})
            for (int theme = 0; theme < int(std::size(kThemes)); ++theme)
                QTest::newRow((language + QLatin1Char(' ') + QString::fromUtf8(kThemes[theme].name))
                                  .toUtf8()
                                  .constData())
                    << language << theme;
    }

    void theOfflinePageHasNoSeriousFindings()
    {
        QFETCH(QString, language);
        QFETCH(int, theme);
        QUrl page =
            QUrl::fromLocalFile(QStringLiteral(ZAVREK_SOURCE_DIR "/src/panes/ui/offline.html"));
        page.setQuery(QStringLiteral("lang=%1&light=%2&dark=%3")
                          .arg(language, QLatin1String(kThemes[theme].light),
                               QLatin1String(kThemes[theme].dark)));
        audit(page.toString());
    }

    // Moving text holds still for a reader: while the focus is on it, and on the
    // H key until it is pressed again.
    void movingTextHolds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("banner") << "/reklamgoster_728_v35.asp?zavrekreklam=1&a=1";
        QTest::newRow("ticker") << "/zavrek/altyazi_oku.asp?a=1";
    }

    void movingTextHolds()
    {
        QFETCH(QString, path);
        setCookies(QStringLiteral("tr"), kThemes[0]);
        QVERIFY(loadPage(*m_view, m_server.baseUrl() + path, 15000, ErrorStatus::Loads));
        QWebEnginePage* page = m_view->page();
        const auto held = [page] {
            return runJs(page, QStringLiteral("document.body.dataset.held")).toString() ==
                   QLatin1String("1");
        };
        // Nothing holds it at first: the pointer is elsewhere and the view has no focus.
        QWidget* elsewhere = new QWidget;
        elsewhere->setAttribute(Qt::WA_DeleteOnClose);
        elsewhere->show();
        elsewhere->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(elsewhere));
        QVERIFY(waitFor([&] { return !held(); }));

        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->setFocus(Qt::TabFocusReason);
        runJs(page, QStringLiteral("document.body.tabIndex = -1; document.body.focus(); 0"));
        QVERIFY(waitFor(held));

        // The key holds it on after the focus leaves, until it is pressed again.
        const QString pressH =
            QStringLiteral("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', "
                           "{key: 'h', bubbles: true})); 0");
        runJs(page, pressH);
        elsewhere->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(elsewhere));
        QVERIFY(waitFor(held));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->setFocus(Qt::TabFocusReason);
        runJs(page, pressH);
        elsewhere->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(elsewhere));
        QVERIFY(waitFor([&] { return !held(); }));
        elsewhere->close();
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestPagesAxeE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pages_axe_e2e.moc"
