// Starts the real program with the real web engine against a loopback server of
// the test's own and watches what it asks for and what its panes report.
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestStartupE2e final : public QObject
{
    Q_OBJECT

private slots:
    // Runs the program once and checks, in this order, the addresses it asks the server for, the
    // token shared by two of them, and the pane events it logs.
    void firstPagesAndPaneEvents()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // No <title>: the pane must report the empty title, never the address.
        server.setPage("/zavrek_tr_v3/menu4.asp",
                       "<html><body>menu<script>setTimeout(function(){"
                       "document.title='id=kanal1';},300);</script></body></html>");
        // The ticker page sets the status text twice and then the title, so the test can check
        // that each change is reported and in the order it was made.
        server.setPage("/zavrek/altyazi_oku.asp",
                       "<html><head><title>x</title></head><body><script>"
                       "window.status='msgMerhaba dünyaurlhttp://example.test/';"
                       "window.status='msgİkinciurl';"
                       "document.title='color255,128,0';</script></body></html>");
        server.setPage("/zavrek_tr_v3/duyuru_oku.asp", "<html><body>A<BR>B<BR></body></html>");

        // The temporary folder is passed as the program's home, so a run never reads or writes a
        // lasting one; it is removed when the test ends.
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A Turkish UTF-8 locale, so the non-ASCII letters in the pages have to reach the logged
        // lines unchanged.
        env.insert("LANG", "tr_TR.UTF-8");
        env.insert("LC_ALL", "tr_TR.UTF-8");
        // Turns on the debug category whose lines the test reads as pane events.
        env.insert("QT_LOGGING_RULES", "zavrek.panes.debug=true");
        program.setProcessEnvironment(env);
        // Merged channels put the program's log output into the same stream that readyRead
        // reports.
        program.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        // Output is only gathered when readyRead is delivered, which needs the event loop to run.
        connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
        program.start(ZAVREK_BIN, {"--home", home.path(), "--content-server", server.baseUrl()});
        QVERIFY2(program.waitForStarted(), "the program did not start");

        // Returns the first recorded request that starts with the prefix, or an empty string if
        // there is none.
        auto requested = [&](const QString& prefix) {
            for (const QString& r : server.requests())
                if (r.startsWith(prefix))
                    return r;
            return QString();
        };
        const bool allRequested = waitFor(
            [&] {
                return !requested("/zavrek_tr_v3/menu4.asp").isEmpty() &&
                       !requested("/reklamgoster_orta_v35.asp?a=").isEmpty() &&
                       !requested("/zavrek/altyazi_oku.asp?a=").isEmpty() &&
                       !requested("/zavrek_tr_v3/duyuru_oku.asp").isEmpty();
            },
            60000);
        // On failure, prints every request the server saw and everything the program wrote.
        QVERIFY2(allRequested, qPrintable(server.requests().join('\n') + '\n' + output));

        // Exact equality means that the menu and the notice are requested with no query string.
        QCOMPARE(requested("/zavrek_tr_v3/menu4.asp"), QString("/zavrek_tr_v3/menu4.asp"));
        QCOMPARE(requested("/zavrek_tr_v3/duyuru_oku.asp"),
                 QString("/zavrek_tr_v3/duyuru_oku.asp"));
        // section('=', 1) keeps the text after the first '=': "/reklamgoster_orta_v35.asp?a=4711"
        // gives "4711", which the pattern accepts as 1 to 7 digits with no leading zero.
        const QString centreToken = requested("/reklamgoster_orta_v35.asp?a=").section('=', 1);
        const QString tickerToken = requested("/zavrek/altyazi_oku.asp?a=").section('=', 1);
        QVERIFY(QRegularExpression("^[1-9][0-9]{0,6}$").match(centreToken).hasMatch());
        QCOMPARE(tickerToken, centreToken);

        // Pane events come as lines "zavrek.panes: <pane> <event> <text>".
        auto saw = [&](const QString& line) {
            // Lines must match exactly, so "menuPane TitleChange " with its trailing space only
            // stands for an empty title.
            return QString::fromUtf8(output).split('\n').contains("zavrek.panes: " + line);
        };
        // No page is set for the centre path, so the centre pane is expected to report a
        // navigation error for its full address, token included.
        const QStringList expected = {
            "tickerPane StatusTextChange msgMerhaba dünyaurlhttp://example.test/",
            "tickerPane StatusTextChange msgİkinciurl",
            "tickerPane TitleChange color255,128,0",
            "menuPane TitleChange ",
            "menuPane TitleChange id=kanal1",
            "centrePane NavigateError " + server.baseUrl() +
                "/reklamgoster_orta_v35.asp?a=" + centreToken,
        };
        const bool allSeen =
            waitFor([&] { return std::all_of(expected.begin(), expected.end(), saw); }, 30000);
        // Each line is checked on its own so that a failure names the line that is missing.
        for (const QString& line : expected)
            QVERIFY2(saw(line), qPrintable("missing: " + line + "\n" + output));

        // The two status texts arrive in the order the page set them.
        const QString text = QString::fromUtf8(output);
        // indexOf finds the first occurrence of each text, so this compares when each status text
        // was first reported.
        QVERIFY(text.indexOf("msgMerhaba") < text.indexOf("msgİkinci"));
        // A page without a title never reports its address as the title.
        QVERIFY(!text.contains("menuPane TitleChange " + server.baseUrl()));
        QVERIFY(!text.contains("menuPane TitleChange 127.0.0.1"));
        // Checked last, because the per-line checks above already give a clearer failure message.
        QVERIFY(allSeen);

        // The program is killed and then reaped, with up to 10 s to finish.
        program.kill();
        program.waitForFinished(10000);
    }
};

QTEST_MAIN(TestStartupE2e)
#include "tst_startup_e2e.moc"
