// The platform the program asks for, from the environment it was started in.
#include "app/platformchoice.h"

#include <QtTest>

// Checks, row by row, which platform name PlatformChoice::platformFor returns for an environment
// built from the listed variables. In these rows, "xcb" comes back only for a Wayland session that
// also has a non-empty DISPLAY and no QT_QPA_PLATFORM, and an empty string comes back otherwise.
class TestPlatformChoice final : public QObject
{
    Q_OBJECT

private slots:
    void platformFor_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("platform");
        const QString xcb = QStringLiteral("xcb");
        QTest::newRow("x11 session")
            << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << QString();
        QTest::newRow("wayland session with xwayland")
            << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
            << xcb;
        // "Wayland" with a capital still counts as a Wayland session.
        QTest::newRow("session type in capitals")
            << QStringList{"XDG_SESSION_TYPE=Wayland", "DISPLAY=:1"} << xcb;
        QTest::newRow("wayland display only")
            << QStringList{"WAYLAND_DISPLAY=wl", "DISPLAY=:2"} << xcb;
        QTest::newRow("wayland without an x server")
            << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"} << QString();
        // A DISPLAY that is present but empty counts as no X server.
        QTest::newRow("empty display")
            << QStringList{"WAYLAND_DISPLAY=wl", "DISPLAY="} << QString();
        // Any QT_QPA_PLATFORM the user set, wayland or xcb, leaves the choice empty.
        QTest::newRow("user chose wayland")
            << QStringList{"WAYLAND_DISPLAY=wl", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"}
            << QString();
        QTest::newRow("user chose xcb")
            << QStringList{"WAYLAND_DISPLAY=wl", "DISPLAY=:0", "QT_QPA_PLATFORM=xcb"} << QString();
        QTest::newRow("nothing") << QStringList{} << QString();
    }

    void platformFor()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, platform);
        // Starts empty, so the test process's own variables never reach platformFor.
        QProcessEnvironment env;
        for (const QString& v : variables)
            env.insert(v.section('=', 0, 0), v.section('=', 1));
        QCOMPARE(PlatformChoice::platformFor(env), platform);
    }
};

QTEST_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
