#pragma once

// The whole program as the end-to-end tests drive it: started as a user starts
// it, on a program folder of its own that the test throws away afterwards (the
// tests that include it link the widget layer; this header is not part of the
// support library's own code).

#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "panes/ui/webenginepane.h"

#include <QDebug>
#include <QTemporaryDir>

#include <memory>

class E2eProgram final
{
public:
    // Starts the program and shows its window; false, with the reason in the
    // test's log, when there is no program folder or the program did not start.
    bool start()
    {
        if (!m_home.isValid()) {
            qWarning() << "no program folder:" << m_home.errorString();
            return false;
        }
        ZavrekApp::Options options;
        options.home = m_home.path();
        m_app = std::make_unique<ZavrekApp>(options);
        if (!m_app->start()) {
            qWarning() << "the program did not start:" << m_app->errorText();
            return false;
        }
        m_window = m_app->mainWindow();
        return true;
    }
    void stop()
    {
        m_window = nullptr;
        m_app.reset();
    }

    QString home() const { return m_home.path(); }
    ZavrekApp* app() const { return m_app.get(); }
    MainWindow* window() const { return m_window; }
    WebEnginePane* pane(PaneId id) const { return m_window->webPane(id); }

private:
    QTemporaryDir m_home;
    std::unique_ptr<ZavrekApp> m_app;
    MainWindow* m_window = nullptr;
};
