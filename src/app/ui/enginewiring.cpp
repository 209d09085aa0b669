#include "app/ui/enginewiring.h"

#include "app/ui/appservices.h"
#include "app/ui/mainwindow.h"
#include "app/ui/skinkeyboard.h"
#include "panes/ui/webengineenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <QWindow>

Q_DECLARE_LOGGING_CATEGORY(lcRender)

void startEngine(AppServices& s)
{
    if (s.profile)
        return;
    // Until the window is on screen and painted, bounded: a window that is never
    // shown (minimised at start, a display that does not say) must not hold the
    // program up. Clicks and keys wait in the queue until the panes exist.
    QElapsedTimer waited;
    waited.start();
    const QWindow* handle = s.window->windowHandle();
    while (handle && !handle->isExposed() && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (!handle->isExposed())
            QThread::msleep(2);
    }
    if (handle && handle->isExposed()) {
        s.window->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    qCDebug(lcRender, "window on screen after %lld ms; starting the web engine", waited.elapsed());
    s.profile = WebEngineEnvironment::sharedProfile(s.folder->path(), s.app);
    s.window->attachPanes(s.profile);
    // The pages' own widgets exist from here on; they join the Tab chain in place.
    if (s.keyboard)
        s.keyboard->orderTabs();
}
