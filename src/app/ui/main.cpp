/*
 * Starts the program: it prepares the process and the display platform before QApplication exists,
 * names the application and gives it its icon, then reads the command line. Addresses given on the
 * command line are first offered to a copy already running; if that copy takes them, this start
 * ends there. Otherwise it builds ZavrekApp from the options and runs the event loop. A failed
 * start is reported on standard error and in a message box, and ends with code 1.
 */
#include "app/platformchoice.h"
#include "app/ui/zavrekapp.h"
#include "desktop/singleinstance.h"
#include "lists/opentarget.h"
#include "panes/ui/webengineenvironment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv)
{
    // Called before the QApplication below is built, so whatever it sets for the process is in
    // place before Qt starts.
    WebEngineEnvironment::prepareProcess();
    // Help and version are printed without a window, also where no display exists.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // An empty answer leaves QT_QPA_PLATFORM as it was; a non-empty one replaces it.
    const QString platform = PlatformChoice::platformFor(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLatin1());
    QApplication app(argc, argv);
    // The notice is logged only when a platform was chosen here, and only once the application
    // exists.
    if (!platform.isEmpty())
        qInfo("%s", qPrintable(PlatformChoice::switchNotice()));
    QApplication::setApplicationName(QStringLiteral("zavrek"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zavrek Media Center"));
    QApplication::setApplicationVersion(QStringLiteral(ZAVREK_VERSION));
    // The installed zavrek.desktop: Wayland compositors match the window to it, and
    // the window carries the same icon the menu shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("zavrek"));
    // Registers the appicon resources so the :/icons paths below can be read.
    Q_INIT_RESOURCE(appicon);
    QIcon icon;
    // Each file is added with its own size, so the icon has a ready picture for each listed size:
    // 32 gives zavrek-32.png at 32×32.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zavrek-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Zavrek Media Center: internet TV, radio and video streams.\n"
                       "Without a content server it runs on its embedded reference server."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Program folder (default: $ZAVREK_HOME, then the "
                                                 "per-user application-data folder)."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption content(QStringLiteral("content-server"),
                                     QStringLiteral("Base address of the content server."),
                                     QStringLiteral("URL"));
    const QCommandLineOption ticker(QStringLiteral("ticker-server"),
                                    QStringLiteral("Base address of the ticker server."),
                                    QStringLiteral("URL"));
    const QCommandLineOption video(QStringLiteral("video-server"),
                                   QStringLiteral("Base address of the video server."),
                                   QStringLiteral("URL"));
    const QCommandLineOption render(
        QStringLiteral("render"),
        QStringLiteral("How panes are drawn: software, gpu or auto (default: zavrek.conf "
                       "render=, then auto, which asks OpenGL whether it has a real GPU)."),
        QStringLiteral("PATH"));
    parser.addOptions({home, content, ticker, video, render});
    parser.addPositionalArgument(
        QStringLiteral("ADDRESS-OR-FILE"),
        QStringLiteral("Channel lists to add, or streams to play at once (an HLS playlist, a "
                       "stream address). A program already running takes them over."),
        QStringLiteral("[ADDRESS-OR-FILE...]"));
    // On --help or --version the parser prints its text and ends the process here; an unknown
    // option also ends it here, with an error.
    parser.process(app);

    QStringList open;
    // Each argument is normalised against this start's current folder before it may be handed to
    // another process.
    for (const QString& argument : parser.positionalArguments())
        open.append(OpenTarget::normalise(argument, QDir::currentPath()));
    // A running copy is asked only when there is something to open. If handOver reports success,
    // this start ends with code 0; otherwise it opens the list itself through options.open.
    if (!open.isEmpty() && SingleInstance::handOver(open))
        return 0;

    ZavrekApp::Options options;
    options.home = parser.value(home);
    // The three server addresses, each empty where the option was not given.
    options.cli = {parser.value(content), parser.value(ticker), parser.value(video)};
    options.render = parser.value(render);
    options.open = open;

    ZavrekApp zavrek(options);
    if (!zavrek.start()) {
        std::fprintf(stderr, "zavrek: %s\n", qPrintable(zavrek.errorText()));
        QMessageBox::critical(nullptr, QStringLiteral("Zavrek Media Center"), zavrek.errorText());
        return 1;
    }
    return QApplication::exec();
}
