/*
 * Runs MainController::load against a FakeMainView that records created frames, pane navigations
 * and window calls in logs, then checks those logs: the frame table and its order, the start-up
 * URLs for each locale, how settings.dat fields set the now-playing flag, the window band and the
 * skin, and that a failed or second load goes no further. Each such test builds a Fixture, which
 * owns a temporary home, a ProgramFolder over it, the fake view and a controller given fixed
 * bases. Other slots call static helpers directly: locale names, server base resolution, rewriting
 * one zavrek.conf key, and seeding a home folder from a bundle.
 */
#include "app/maincontroller.h"
#include "base/localeinfo.h"
#include "base/serverbases.h"
#include "support/fakemainview.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Fixture passes this as both the first and third base, so the menu, news and centre URLs below
// are all expected under it.
const QString kBase = QStringLiteral("http://content.test:8080");
// Only the ticker pane's URL is expected to start with this base.
const QString kTicker = QStringLiteral("http://ticker.test");

// A small skin whose background has a black cut-out in its top-left corner.
void writeSkin(const TempHome& home, const QString& name)
{
    // QImage::save does not create folders, so the skin folder is made first.
    QDir().mkpath(home.file("skin/" + name));
    QImage back(40, 30, QImage::Format_RGB32);
    back.fill(QColor(30, 80, 200));
    // The black block covers pixels (0,0) to (5,4), 6 wide and 5 high; the shape test expects
    // exactly that corner to be cut out and (6,0) to stay.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            back.setPixel(x, y, qRgb(0, 0, 0));
    // Qt writes no GIF; the loader goes by content, so a PNG under the skin's name serves.
    QVERIFY(back.save(home.file("skin/" + name + "/back.gif"), "PNG"));
    // The button pixels are never checked; each file only has to load so that its picture entry
    // shows up in the view's log.
    QImage button(18, 18, QImage::Format_RGB32);
    button.fill(QColor(40, 90, 210));
    for (const char* file :
         {"close.gif", "minimize.gif", "info.gif", "color_left.gif", "color_right.gif"})
        QVERIFY(button.save(home.file("skin/" + name + "/" + file), "PNG"));
}

// Writes settings.dat byte for byte; tests that skip this call run with no settings file at all.
void writeSettings(const TempHome& home, const QByteArray& bytes)
{
    // Opening WriteOnly truncates, so a second call, as in secondLoadCreatesAndNavigatesNothing,
    // fully replaces the earlier settings.
    QFile f(home.file("settings.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Members are built in declaration order: home before folder, which takes home.path(), and view
// and folder before controller, which takes both; reordering them would hand the controller
// unbuilt objects.
struct Fixture
{
    // The default locale is Turkish in Turkey, which programFlagsAreReset reads back as the
    // language "Turkish" and the country "Turkey".
    explicit Fixture(const QLocale& locale = QLocale(QLocale::Turkish, QLocale::Turkey))
        : folder(home.path()), controller(view, folder, {kBase, kTicker, kBase})
    {
        // Set here, before any test calls load(), so the locale decides the folder in the start-up
        // URLs.
        controller.setLocale(locale);
    }
    TempHome home;
    ProgramFolder folder;
    FakeMainView view;
    MainController controller;
};

// Takes the digits after "a=" at the very end of a URL, so "...asp?a=123" gives "123"; with no
// match it returns an empty string, which then fails the range check in startupNavigations because
// toInt gives 0.
QString tokenOf(const QString& url)
{
    const auto m = QRegularExpression(QStringLiteral("a=(\\d+)$")).match(url);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

private slots:
    // One row per frame index 0 to 5: rect is where the frame is placed, stacking and shown make
    // up the tail of its log entry, and pane and paneSize are the pane it holds.
    void frameTableWith17PixelScrollBars_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("stacking");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("pane");
        QTest::addColumn<QSize>("paneSize"); // the pane keeps its own size
        QTest::newRow("bannerFrame") << 0 << QRect(38, 68, 744, 119) << "back" << true
                                     << int(PaneId::Banner) << QSize(762, 137);
        QTest::newRow("menuFrame") << 1 << QRect(488, 215, 296, 354) << "same" << true
                                   << int(PaneId::Menu) << QSize(295, 353);
        QTest::newRow("centreFrame") << 2 << QRect(38, 215, 447, 352) << "front" << true
                                     << int(PaneId::Centre) << QSize(468, 370);
        QTest::newRow("newsFrame") << 3 << QRect(38, 520, 447, 46) << "front" << false
                                   << int(PaneId::News) << QSize(468, 64);
        QTest::newRow("playerFrame") << 4 << QRect(38, 215, 447, 351) << "front" << false
                                     << int(PaneId::Player) << QSize(468, 370);
        QTest::newRow("tickerFrame") << 5 << QRect(38, 570, 746, 20) << "front" << true
                                     << int(PaneId::Ticker) << QSize(766, 20);
    }
    void frameTableWith17PixelScrollBars()
    {
        QFETCH(int, frame);
        QFETCH(QRect, rect);
        QFETCH(QString, stacking);
        QFETCH(bool, shown);
        QFETCH(int, pane);
        QFETCH(QSize, paneSize);
        Fixture f;
        f.controller.load();
        // frames is indexed by frame number; a null entry means that frame was never created.
        const auto& created = f.view.frames[frame];
        QVERIFY(created);
        // The placed rect is compared directly, while the log line is built from spec.rect, so
        // both the stored rectangle and the logged one are checked.
        QCOMPARE(created->rect, rect);
        // The two-argument arg fills %6 with stacking and %7 with "shown" or "hidden", e.g. "frame
        // bannerFrame 38,68 744x119 back shown" if the spec matches the row.
        QVERIFY(f.view.log.contains(QStringLiteral("frame %1 %2,%3 %4x%5 %6 %7")
                                        .arg(created->spec.name)
                                        .arg(created->spec.rect.x())
                                        .arg(created->spec.rect.y())
                                        .arg(created->spec.rect.width())
                                        .arg(created->spec.rect.height())
                                        .arg(stacking, shown ? "shown" : "hidden")));
        // Each frame holds its own pane, which keeps its own size; the real
        // window puts it at (-2, -2) in the frame (tst_mainwindow_ui).
        QCOMPARE(int(created->spec.pane), pane);
        QCOMPARE(created->spec.paneSize, paneSize);
    }

    // Only log entries starting "frame " with more than three spaces are full creation lines;
    // their second word is the frame name, so the list gives the creation order.
    void framesAreCreatedInTableOrder()
    {
        Fixture f;
        f.controller.load();
        QStringList order;
        for (const QString& entry : f.view.log)
            if (entry.startsWith("frame ") && entry.count(' ') > 3)
                order << entry.section(' ', 1, 1);
        QCOMPARE(order, (QStringList{"bannerFrame", "menuFrame", "centreFrame", "newsFrame",
                                     "playerFrame", "tickerFrame"}));
    }

    // The locale picks the folder in the menu and news URLs; German and the C locale both get the
    // same non-Turkish folder.
    void startupNavigations_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("folder");
        QTest::newRow("turkish") << QLocale(QLocale::Turkish, QLocale::Turkey) << "/zavrek_tr_v3/";
        QTest::newRow("german") << QLocale(QLocale::German, QLocale::Germany) << "/zavrek_eng_v3/";
        QTest::newRow("no locale") << QLocale::c() << "/zavrek_eng_v3/";
    }
    void startupNavigations()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, folder);
        Fixture f(locale);
        f.controller.load();
        auto& v = f.view;
        const QString blank = "about:blank";
        // The banner is only blanked and gets no content URL.
        QCOMPARE(v.fake(PaneId::Banner).navigations(), QStringList{blank});
        QCOMPARE(v.fake(PaneId::Menu).navigations(),
                 (QStringList{blank, kBase + folder + "menu4.asp"}));
        const QStringList centre = v.fake(PaneId::Centre).navigations();
        QCOMPARE(centre.size(), 2);
        QCOMPARE(centre[0], blank);
        QVERIFY(centre[1].startsWith(kBase + "/reklamgoster_orta_v35.asp?a="));
        // The news pane is compared on its raw log rather than navigations(), so the check also
        // covers which call, navigate or navigate2, each URL went through.
        QCOMPARE(
            v.fake(PaneId::News).m_log,
            (QStringList{"navigate " + blank, "navigate2 " + kBase + folder + "duyuru_oku.asp"}));
        QCOMPARE(v.fake(PaneId::Player).navigations(), QStringList{blank});
        QCOMPARE(v.fake(PaneId::Recommend).navigations(), QStringList{blank});
        // The colour pane gets no navigation at all, not even the blank page.
        QVERIFY(v.fake(PaneId::Colour).navigations().isEmpty());
        const QStringList ticker = v.fake(PaneId::Ticker).navigations();
        QCOMPARE(ticker.size(), 1);
        QVERIFY(ticker[0].startsWith(kTicker + "/zavrek/altyazi_oku.asp?a="));

        // One token for the centre advertisement and the ticker, in range.
        const QString token = tokenOf(centre[1]);
        // The centre advertisement and the ticker must carry the same token.
        QCOMPARE(tokenOf(ticker[0]), token);
        const int n = token.toInt();
        QVERIFY(n >= 1 && n <= 5000000);
        // The range and no-leading-zero checks together reject e.g. "0042", which toInt would
        // still read as 42.
        QVERIFY(!token.startsWith('0'));

        // The centre pane and its frame are shown; the player stays hidden.
        QVERIFY(v.fake(PaneId::Centre).isVisible());
        // frames is indexed by FrameId here, so FrameId values match the frame numbers of the
        // table above.
        QVERIFY(v.frames[int(FrameId::Centre)]->visible);
        QVERIFY(!v.frames[int(FrameId::Player)]->visible);
    }

    // Checks only the first navigation of each of these panes; the colour and ticker panes are
    // left out.
    void blankingComesFirstInPaneOrder()
    {
        Fixture f;
        f.controller.load();
        // Each blanked pane's first navigation is about:blank.
        for (PaneId id : {PaneId::Banner, PaneId::Menu, PaneId::Centre, PaneId::News,
                          PaneId::Player, PaneId::Recommend})
            QCOMPARE(f.view.fake(id).navigations().value(0), QString("about:blank"));
    }

    // settings.dat is one CRLF line of quoted fields; field 3 gives showNowPlaying and field 4 the
    // band, with "1" meaning always on top and "2" the normal band. Only exact values count: "01"
    // and " 1" fall back to "0" and no band, as do empty fields, a two-field file and a missing
    // file.
    void settingsFields3And4_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("showNowPlaying");
        QTest::addColumn<QString>("band");
        QTest::newRow("1 and 1") << QByteArray("\"0\",\"0\",\"1\",\"1\",\"\"\r\n") << "1"
                                 << "always on top";
        QTest::newRow("0 and 2") << QByteArray("\"0\",\"0\",\"0\",\"2\",\"\"\r\n") << "0"
                                 << "normal band";
        QTest::newRow("0 and 0") << QByteArray("\"0\",\"0\",\"0\",\"0\",\"\"\r\n") << "0"
                                 << "";
        QTest::newRow("empty fields") << QByteArray("\"\",\"\",\"\",\"\",\"\"\r\n") << "0"
                                      << "";
        QTest::newRow("other values") << QByteArray("\"0\",\"0\",\"01\",\" 1\",\"\"\r\n") << "0"
                                      << "";
        QTest::newRow("short file") << QByteArray("\"1\",\"1\"\r\n") << "0"
                                    << "";
        QTest::newRow("missing file") << QByteArray() << "0"
                                      << "";
    }
    void settingsFields3And4()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, showNowPlaying);
        QFETCH(QString, band);
        Fixture f;
        // An empty row stands for a missing file, so no settings.dat is written.
        if (!settings.isEmpty())
            writeSettings(f.home, settings);
        f.controller.load();
        QCOMPARE(f.controller.state().showNowPlaying, showNowPlaying);
        QStringList bands;
        // Collects every band entry; at most one is expected, and none when field 4 chose no band.
        for (const QString& e : f.view.log)
            if (e == "always on top" || e == "normal band")
                bands << e;
        QCOMPARE(bands, band.isEmpty() ? QStringList() : QStringList{band});
    }

    // Field 5 names the skin folder, so the skin loaded is the one written under that name.
    void skinComesFromField5AndShapesTheWindow()
    {
        Fixture f;
        writeSkin(f.home, "koyu");
        writeSettings(f.home, "\"1\",\"1\",\"0\",\"0\",\"koyu\"\r\n");
        f.controller.load();
        QCOMPARE(f.controller.state().skinName, QString("koyu"));
        for (const char* p : {"picture Background", "picture Minimize", "picture Close",
                              "picture Info", "picture ColorLeft", "picture ColorRight"})
            QVERIFY2(f.view.log.contains(p), p);
        QVERIFY(f.view.shape);
        // The black corner is cut out; everything else stays.
        QVERIFY(!f.view.shape->contains(QPoint(0, 0)));
        QVERIFY(!f.view.shape->contains(QPoint(5, 4)));
        QVERIFY(f.view.shape->contains(QPoint(6, 0)));
        QVERIFY(f.view.shape->contains(QPoint(39, 29)));
        QCOMPARE(f.view.shape->boundingRect(), QRect(0, 0, 40, 30));
    }

    // With no settings file the bundled skin is loaded while skinName stays empty.
    void newUserGetsTheBundledSkin()
    {
        Fixture f;
        writeSkin(f.home, ProgramState::defaultSkinName());
        f.controller.load();
        QCOMPARE(f.controller.state().skinName, QString());
        QVERIFY(f.view.log.contains("picture Background"));
        QVERIFY(f.view.shape);
    }

    // The settings name a skin folder that was never written, so no picture loads and no region is
    // set, yet start-up goes on: the menu pane still gets its two navigations.
    void missingSkinImagesKeepControlsAndStillShape()
    {
        Fixture f;
        writeSettings(f.home, "\"1\",\"1\",\"0\",\"0\",\"yok\"\r\n");
        f.controller.load();
        QVERIFY(!f.view.log.join(' ').contains("picture"));
        // No picture: no region either, so the window keeps its rectangle.
        QVERIFY(!f.view.shape);
        QCOMPARE(f.view.fake(PaneId::Menu).navigations().size(), 2);
    }

    // closing and recommendIdle are preset to the opposite of their start-up values so the test
    // shows load() resets them; the messenger factory must run exactly once.
    void programFlagsAreReset()
    {
        Fixture f;
        f.controller.state().closing = true;
        f.controller.state().recommendIdle = false;
        int messengers = 0;
        f.controller.setMessengerFactory([&] { ++messengers; });
        f.controller.load();
        QCOMPARE(f.controller.state().closing, false);
        QCOMPARE(f.controller.state().recommendIdle, true);
        QCOMPARE(f.controller.state().language, QString("Turkish"));
        QCOMPARE(f.controller.state().country, QString("Turkey"));
        QCOMPARE(messengers, 1);
    }

    // The first load applies settings with field 4 "1"; the logs are then cleared and settings
    // changed to field 3 "0", field 4 "2" and another skin before loading again.
    void secondLoadCreatesAndNavigatesNothing()
    {
        Fixture f;
        writeSkin(f.home, "mavi");
        writeSkin(f.home, "koyu");
        writeSettings(f.home, "\"1\",\"1\",\"1\",\"1\",\"mavi\"\r\n");
        f.controller.load();
        // The first load sets the band, in the words the check below looks for.
        QVERIFY(f.view.log.contains("always on top"));
        // Clearing each pane's log leaves only navigations from the second load to check.
        for (auto& p : f.view.panes)
            p->clearLog();
        f.view.log.clear();

        writeSettings(f.home, "\"1\",\"1\",\"0\",\"2\",\"koyu\"\r\n");
        // Set so the second load is seen to reset it to false.
        f.controller.state().closing = true;
        f.controller.load();
        for (auto& p : f.view.panes)
            QVERIFY2(p->m_log.isEmpty(), qPrintable(p->name));
        // No frame is made again, and the band of field 4 ("2": the normal band)
        // is left as the first load set it.
        for (const QString& e : f.view.log) {
            QVERIFY2(!e.startsWith("frame") && e != "always on top" && e != "normal band",
                     qPrintable(e));
        }
        // Phase 1 ran with the new settings; the now-playing flag and the band did not.
        QCOMPARE(f.controller.state().skinName, QString("koyu"));
        QVERIFY(f.view.log.contains("picture Background"));
        QCOMPARE(f.controller.state().closing, false);
        // Still "1" from the first load although the new settings say "0": the second load does
        // not re-read field 3.
        QCOMPARE(f.controller.state().showNowPlaying, QString("1"));
    }

    void failedFrameEndsTheLoad()
    {
        Fixture f;
        writeSettings(f.home, "\"0\",\"0\",\"1\",\"1\",\"\"\r\n");
        // The fake fails to create the centre frame and, going by the checks below, every frame
        // after it; banner and menu are made first.
        f.view.failFrameFrom = FrameId::Centre;
        f.controller.load();
        QVERIFY(f.view.frames[int(FrameId::Banner)]);
        QVERIFY(f.view.frames[int(FrameId::Menu)]);
        QVERIFY(!f.view.frames[int(FrameId::Centre)]);
        QVERIFY(!f.view.frames[int(FrameId::Ticker)]);
        // No pane is navigated once a frame fails, and fields 3 and 4 ("1", "1") are left
        // unapplied.
        for (auto& p : f.view.panes)
            QVERIFY(p->navigations().isEmpty());
        QCOMPARE(f.controller.state().showNowPlaying, QString("0"));
        QVERIFY(!f.view.log.contains("always on top"));
    }

    // userLocaleName gives English names of the locale's language and country; the C locale gives
    // empty strings for both.
    void localeNames_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::newRow("tr_TR") << QLocale("tr_TR") << "Turkish"
                               << "Turkey";
        QTest::newRow("en_GB") << QLocale("en_GB") << "English"
                               << "United Kingdom";
        QTest::newRow("de_DE") << QLocale("de_DE") << "German"
                               << "Germany";
        QTest::newRow("C") << QLocale::c() << ""
                           << "";
    }
    void localeNames()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        QFETCH(QString, country);
        QCOMPARE(userLocaleName(LocaleEnglishLanguage, locale), language);
        QCOMPARE(userLocaleName(LocaleEnglishCountry, locale), country);
        // Selector value 1 gives an empty string for every locale in the table.
        QCOMPARE(userLocaleName(1, locale), QString());
    }

    // cli holds content, ticker and video in that order. Content alone fills all three; conf keys
    // take spaces around "=" and skip "#" lines; the command line beats conf. Scheme and host are
    // lowercased, a trailing slash is cut and a default port dropped (80 for http, 443 for https)
    // but 80 is kept on https. Relative, ftp and host-less content each count one error; no bases
    // at all means the embedded server.
    void serverConfig_data()
    {
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QStringList>("expected"); // content, ticker, video
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("errors");
        QTest::newRow("nothing") << QStringList{"", "", ""} << "" << QStringList{"", "", ""} << true
                                 << 0;
        QTest::newRow("content only follows for all")
            << QStringList{"http://a.test/", "", ""} << ""
            << QStringList{"http://a.test", "http://a.test", "http://a.test"} << false << 0;
        QTest::newRow("all three")
            << QStringList{"https://a.test:8443", "http://t.test", "http://v.test"} << ""
            << QStringList{"https://a.test:8443", "http://t.test", "http://v.test"} << false << 0;
        QTest::newRow("from conf")
            << QStringList{"", "", ""}
            << "# comment\ncontent-server = http://c.test\nticker-server=http://t.test\n"
            << QStringList{"http://c.test", "http://t.test", "http://c.test"} << false << 0;
        QTest::newRow("cli wins over conf")
            << QStringList{"http://cli.test", "", ""} << "content-server=http://conf.test\n"
            << QStringList{"http://cli.test", "http://cli.test", "http://cli.test"} << false << 0;
        // As the web engine writes its locations, which are compared with the base.
        QTest::newRow("case and default port")
            << QStringList{"HTTP://A.Test:80/zavrek/", "httpS://t.TEST:443", "https://v.test:80"}
            << "" << QStringList{"http://a.test/zavrek", "https://t.test", "https://v.test:80"}
            << false << 0;
        QTest::newRow("relative") << QStringList{"www.a.test", "", ""} << ""
                                  << QStringList{"", "", ""} << false << 1;
        QTest::newRow("ftp") << QStringList{"ftp://a.test", "", ""} << "" << QStringList{"", "", ""}
                             << false << 1;
        QTest::newRow("bad ticker")
            << QStringList{"http://a.test", "javascript:alert(1)", ""} << ""
            << QStringList{"http://a.test", "http://a.test", "http://a.test"} << false << 1;
        QTest::newRow("no host") << QStringList{"http://", "", ""} << "" << QStringList{"", "", ""}
                                 << false << 1;
    }
    void serverConfig()
    {
        QFETCH(QStringList, cli);
        QFETCH(QString, conf);
        QFETCH(QStringList, expected);
        QFETCH(bool, embedded);
        QFETCH(int, errors);
        const auto r = ServerConfig::resolve({cli[0], cli[1], cli[2]}, conf);
        QCOMPARE(r.errors.size(), errors);
        QCOMPARE(r.useEmbeddedServer, embedded);
        // Rows with errors are checked only on the error count and the embedded flag; their
        // expected column is not compared.
        if (errors == 0)
            QCOMPARE((QStringList{r.bases.content, r.bases.ticker, r.bases.video}), expected);
    }

    // The window's settings rewrite one line of the user's zavrek.conf: everything
    // else stays as written, and the value read back is the one written.
    void confValueRewritten_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("expected");
        // Rows: an empty file gets just the new line; a missing final line break is added before
        // appending; a padded line is replaced in place in the plain form; later lines with the
        // key are dropped; a commented line and a longer key are kept and the key is appended.
        QTest::newRow("empty file") << ""
                                    << "resume-last-channel=0\n";
        QTest::newRow("added at the end, no final line break")
            << "# mine\ncontent-server=http://c.test"
            << "# mine\ncontent-server=http://c.test\nresume-last-channel=0\n";
        QTest::newRow("replaced where it stands") << "a=1\n  resume-last-channel = yes\nb=2\n"
                                                  << "a=1\nresume-last-channel=0\nb=2\n";
        QTest::newRow("later lines would win: they go")
            << "resume-last-channel=1\nx=y\nresume-last-channel=on\n"
            << "resume-last-channel=0\nx=y\n";
        QTest::newRow("comment and a longer key stay")
            << "#resume-last-channel=1\nresume-last-channel-x=1\n"
            << "#resume-last-channel=1\nresume-last-channel-x=1\nresume-last-channel=0\n";
    }
    void confValueRewritten()
    {
        QFETCH(QString, conf);
        QFETCH(QString, expected);
        // Rewrites the key, then reads it back, then rewrites the result to "1" and reads that
        // back, so writing and reading agree in both directions.
        const QString written = ServerConfig::withConfValue(conf, "resume-last-channel", "0");
        QCOMPARE(written, expected);
        QCOMPARE(ServerConfig::confValue(written, "resume-last-channel"), QString("0"));
        QCOMPARE(ServerConfig::confValue(
                     ServerConfig::withConfValue(written, "resume-last-channel", "1"),
                     "resume-last-channel"),
                 QString("1"));
    }

    void seedingNeverOverwrites()
    {
        // The bundle holds a skin image and a sound, each containing "bundled".
        TempHome bundle;
        QDir().mkpath(bundle.file("skin/mavi"));
        QDir().mkpath(bundle.file("resources/sounds"));
        for (const char* f : {"skin/mavi/back.gif", "resources/sounds/type.wav"}) {
            QFile file(bundle.file(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bundled");
        }
        TempHome home;
        QDir().mkpath(home.file("skin/mavi"));
        {
            // The scoped QFile is closed before seeding, so "mine" is on disk when seed() looks at
            // it.
            QFile mine(home.file("skin/mavi/back.gif"));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        }
        ProgramFolder folder(home.path());
        // seed() must succeed, keep the user's own back.gif and copy the sound that was missing
        // from home.
        QVERIFY(folder.seed(bundle.path()));
        // A missing file reads as empty through value_or, which fails the comparison.
        QCOMPARE(readWholeFile(home.file("skin/mavi/back.gif")).value_or(""), QByteArray("mine"));
        QCOMPARE(readWholeFile(home.file("resources/sounds/type.wav")).value_or(""),
                 QByteArray("bundled"));
        // The sound path is resolved inside the home folder, where seeding copied it.
        QCOMPARE(folder.soundFilePath("type.wav"), home.file("resources/sounds/type.wav"));
    }
};

// Uses a QCoreApplication main, with no GUI application.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
