// The program at QT_SCALE_FACTOR 1, 1.5 and 2 on an X server of its own, in front of
// a magenta backdrop and with every pane showing a plain green page. At 1 the window's
// shape must be exactly the skin's outline. At the other scales every device pixel
// must show what the pixel of the unscaled window under it shows (backdrop through the
// shape, pane, or skin), except right on a border, where rounding may go either way:
// a seam in the shape, a shape offset from the skin or a pane a pixel off is caught.
// The screenshots are kept in the test's folder (hidpi-<scale>.png) to look at.
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cmath>

namespace {
constexpr QSize kSkin(842, 631);
const QSize kScreen(1800, 1400);

enum Kind : char
{
    Backdrop,
    Pane,
    Skin
};

Kind kindOf(QRgb c)
{
    if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) > 200)
        return Backdrop;
    if (qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) < 60)
        return Pane;
    return Skin;
}

struct Shot
{
    QImage image; // the window's rectangle on the screen, in device pixels
    QString error;
};
} // namespace

class TestHiDpiE2e final : public QObject
{
    Q_OBJECT

private:
    QProcess m_xvfb;
    QProcess m_backdrop;
    QString m_display;
    LoopbackHttpServer m_server;
    QImage m_unscaled; // the window at scale 1

    QProcessEnvironment displayEnv() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.remove("QT_SCALE_FACTOR");
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    QString run(const QString& program, const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(displayEnv());
        p.start(program, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The program's main window: its place on the screen in device pixels.
    QRect mainWindowRect() const
    {
        const QString tree = run("xwininfo", {"-root", "-tree"});
        static const QRegularExpression line("\"Zavrek Media Center\": \\(\"zavrek\" "
                                             "\"zavrek\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+"
                                             "\\s+\\+(-?\\d+)\\+(-?\\d+)");
        const auto m = line.match(tree);
        if (!m.hasMatch())
            return {};
        return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                     m.captured(2).toInt());
    }

    struct Comparison
    {
        int pixels = 0, border = 0, interior = 0, buttonPixels = 0, buttonWrong = 0, halo = 0;
        QStringList firstWrong;
    };

    // Compares the window at scale s with the unscaled one, reading the scaled image
    // moved by `offset` device pixels.
    Comparison compare(const QImage& img, double s, QPoint offset) const
    {
        auto clampX = [](int x) { return std::clamp(x, 0, kSkin.width() - 1); };
        auto clampY = [](int y) { return std::clamp(y, 0, kSkin.height() - 1); };
        auto unscaledKind = [&](int x, int y) {
            return kindOf(m_unscaled.pixel(clampX(x), clampY(y)));
        };
        // Pictures with no text in them, where the colours must be the unscaled ones: the
        // caption buttons and the theme arrows (the right one without its first three
        // columns, where the anti-aliased end of "Renkler" reaches into it at 100 %).
        const QRect pictures[] = {{741, 11, 19, 19},
                                  {763, 11, 19, 19},
                                  {785, 11, 19, 19},
                                  {723, 40, 14, 14},
                                  {785, 40, 11, 14}};
        Comparison c;
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = 2; x < img.width() - 2; ++x) {
                ++c.pixels;
                const QRgb colour = img.pixel(x + offset.x(), y + offset.y());
                // The unscaled pixels under this device pixel, widened by half a device
                // pixel each way for rounding; the first is the one under its centre.
                const int xc = int(std::floor((x + 0.5) / s)), yc = int(std::floor((y + 0.5) / s));
                const int x0 = int(std::floor((x - 0.5) / s));
                const int x1 = int(std::floor((x + 1.5) / s - 1e-9));
                const int y0 = int(std::floor((y - 0.5) / s));
                const int y1 = int(std::floor((y + 1.5) / s - 1e-9));
                bool inPicture = false;
                for (const QRect& r : pictures)
                    inPicture = inPicture || r.contains(xc, yc);
                if (inPicture) {
                    ++c.buttonPixels;
                    bool near = false;
                    for (int v = y0; v <= y1 && !near; ++v)
                        for (int u = x0; u <= x1 && !near; ++u)
                            near = m_unscaled.pixel(clampX(u), clampY(v)) == colour;
                    c.buttonWrong += !near;
                    if (!near && c.firstWrong.size() < 10)
                        c.firstWrong << QStringLiteral("picture %1,%2").arg(x).arg(y);
                }
                // Black is the skin's transparent colour: where the shape reaches past
                // the painted skin it shows as a black rim.
                if ((colour & 0xFFFFFF) == 0 &&
                    (m_unscaled.pixel(clampX(xc), clampY(yc)) & 0xFFFFFF) != 0)
                    ++c.halo;
                const Kind expected = unscaledKind(xc, yc);
                const Kind actual = kindOf(colour);
                if (actual == expected)
                    continue;
                // On a border the neighbouring kind is as right as this one.
                bool onBorder = false;
                for (int v = y0; v <= y1 && !onBorder; ++v)
                    for (int u = x0; u <= x1 && !onBorder; ++u)
                        onBorder = unscaledKind(u, v) == actual;
                if (onBorder) {
                    ++c.border;
                    continue;
                }
                ++c.interior;
                if (c.firstWrong.size() < 10)
                    c.firstWrong << QStringLiteral("%1,%2 is %3 not %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(int(actual))
                                        .arg(int(expected));
            }
        return c;
    }

    Shot shoot(const QString& scale)
    {
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = displayEnv();
        env.insert("QT_SCALE_FACTOR", scale);
        env.insert("LANG", "tr_TR.UTF-8");
        env.insert("LC_ALL", "tr_TR.UTF-8");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ZAVREK_BIN, {"--home", home.path(), "--content-server", m_server.baseUrl()});
        if (!program.waitForStarted())
            return {{}, "the program did not start"};
        auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });
        QRect window;
        if (!waitFor([&] { return !(window = mainWindowRect()).isEmpty(); }, 30000))
            return {{}, "no main window"};
        // Every pane has painted its page once green shows in all of them.
        const QString file = QDir::current().filePath("hidpi-" + scale + ".png");
        QImage screen;
        const bool painted = waitFor(
            [&] {
                QFile::remove(file);
                run("import", {"-display", m_display, "-window", "root", file});
                screen = QImage(file).convertToFormat(QImage::Format_RGB32);
                if (screen.isNull())
                    return false;
                const double s = scale.toDouble();
                // inside the menu, centre and ticker panes
                for (const QPoint p : {QPoint(600, 300), QPoint(200, 300), QPoint(400, 580)})
                    if (kindOf(screen.pixel(window.topLeft() + p * s)) != Pane)
                        return false;
                return true;
            },
            40000);
        if (!painted)
            return {{}, "the panes never showed their pages: " + program.readAll()};
        QTest::qWait(1000); // a last repaint after the pages settled
        run("import", {"-display", m_display, "-window", "root", file});
        screen = QImage(file).convertToFormat(QImage::Format_RGB32);
        return {screen.copy(window), {}};
    }

private slots:
    void initTestCase()
    {
        // A screen of its own, large enough for the window at 200 %.
        for (int n = 140; n < 200 && m_display.isEmpty(); ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_xvfb.start("Xvfb",
                         {QStringLiteral(":%1").arg(n), "-screen", "0",
                          QStringLiteral("%1x%2x24").arg(kScreen.width()).arg(kScreen.height()),
                          "-nolisten", "tcp"});
            if (m_xvfb.waitForStarted() &&
                waitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); },
                        10000))
                m_display = QStringLiteral(":%1").arg(n);
            else
                m_xvfb.kill();
        }
        QVERIFY2(!m_display.isEmpty(), "no X server for the test");

        // The backdrop is this test program again, as a full-screen magenta window.
        m_backdrop.setProcessEnvironment(displayEnv());
        m_backdrop.start(QCoreApplication::applicationFilePath(), {"--backdrop"});
        QVERIFY(m_backdrop.waitForStarted());
        QVERIFY(waitFor(
            [&] {
                return run("xwininfo", {"-root", "-tree"}).contains("backdrop");
            },
            10000));

        const QByteArray green =
            "<html><body style=\"margin:0;background:#00ff00;overflow:hidden\"></body></html>";
        for (const char* path :
             {"/zavrek_tr_v3/menu4.asp", "/reklamgoster_orta_v35.asp", "/zavrek/altyazi_oku.asp",
              "/reklamgoster_728_v35.asp", "/zavrek_tr_v3/duyuru_oku.asp"})
            m_server.setPage(path, green);
        QVERIFY(m_server.listen());
    }

    void cleanupTestCase()
    {
        m_backdrop.kill();
        m_backdrop.waitForFinished(5000);
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }

    void unscaledShapeIsTheSkinOutline()
    {
        const Shot shot = shoot("1");
        QVERIFY2(shot.error.isEmpty(), qPrintable(shot.error));
        QCOMPARE(shot.image.size(), kSkin);
        const QImage back = QImage(QStringLiteral(ZAVREK_SOURCE_DIR "/data/skin/mavi/back.gif"))
                                .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back.size(), kSkin);
        int wrong = 0;
        for (int y = 0; y < kSkin.height(); ++y)
            for (int x = 0; x < kSkin.width(); ++x) {
                const bool outside = (back.pixel(x, y) & 0xFFFFFF) == 0;
                wrong += outside != (kindOf(shot.image.pixel(x, y)) == Backdrop);
            }
        QCOMPARE(wrong, 0);
        m_unscaled = shot.image;
    }

    void scaledWindowLinesUpWithTheUnscaledOne_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::newRow("150 %") << QStringLiteral("1.5");
        QTest::newRow("200 %") << QStringLiteral("2");
    }

    void scaledWindowLinesUpWithTheUnscaledOne()
    {
        QFETCH(QString, scale);
        QVERIFY2(!m_unscaled.isNull(), "needs the unscaled window");
        const double s = scale.toDouble();
        const Shot shot = shoot(scale);
        QVERIFY2(shot.error.isEmpty(), qPrintable(shot.error));
        const QImage& img = shot.image;
        QCOMPARE(img.size(), QSize(qRound(kSkin.width() * s), qRound(kSkin.height() * s)));

        const Comparison same = compare(img, s, QPoint(0, 0));
        qInfo("scale %s: %d of %d device pixels differ on a border, %d inside; "
              "caption buttons and theme arrows: %d of %d device pixels differ; %d black",
              qPrintable(scale), same.border, same.pixels, same.interior, same.buttonWrong,
              same.buttonPixels, same.halo);
        // The check itself sees a window two device pixels off.
        const Comparison shifted = compare(img, s, QPoint(2, 0));
        QVERIFY(shifted.interior > 100);
        QVERIFY(shifted.buttonWrong > 50);
        QVERIFY2(same.interior == 0, qPrintable(same.firstWrong.join("; ")));
        QVERIFY2(same.buttonWrong == 0, qPrintable(same.firstWrong.join("; ")));
        QCOMPARE(same.halo, 0);
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--backdrop") {
        QApplication app(argc, argv);
        QWidget backdrop;
        backdrop.setWindowTitle("backdrop");
        backdrop.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(255, 0, 255));
        backdrop.setPalette(palette);
        backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop.show();
        return QApplication::exec();
    }
    QApplication app(argc, argv);
    TestHiDpiE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi_e2e.moc"
