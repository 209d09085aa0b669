#include "app/ui/zavrekapp.h"

#include "app/maincontroller.h"
#include "app/ui/mainwindow.h"
#include "panes/ui/desktopbrowser.h"
#include "panes/ui/webengineenvironment.h"

#include <QGuiApplication>
#include <QScreen>

ZavrekApp::ZavrekApp(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

ZavrekApp::~ZavrekApp()
{
    // The controller refers to the window; the window's panes to the profile.
    m_controller.reset();
    m_window.reset();
}

bool ZavrekApp::start()
{
    m_folder = std::make_unique<ProgramFolder>(ProgramFolder::resolvePath(m_options.home));
    if (!m_folder->seed(ProgramFolder::bundledDataPath())) {
        m_error = tr("The program folder %1 cannot be created.").arg(m_folder->path());
        return false;
    }

    const auto conf = readWholeFile(m_folder->filePath(QStringLiteral("zavrek.conf")));
    const ServerConfig::Result config =
        ServerConfig::resolve(m_options.cli, conf ? QString::fromUtf8(*conf) : QString());
    if (!config.errors.isEmpty()) {
        m_error = config.errors.join(QLatin1Char('\n'));
        return false;
    }
    if (config.useEmbeddedServer) {
        m_error = tr("No content server is configured: start with --content-server URL or set "
                     "content-server in %1.")
                      .arg(m_folder->filePath(QStringLiteral("zavrek.conf")));
        return false;
    }

    m_browser = std::make_unique<DesktopBrowser>();
    m_profile = WebEngineEnvironment::sharedProfile(m_folder->path(), this);
    m_window = std::make_unique<MainWindow>(m_profile, m_browser.get());
    m_controller = std::make_unique<MainController>(*m_window, *m_folder, config.bases);
    m_controller->Form_Load();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->activateWindow();
    return true;
}
