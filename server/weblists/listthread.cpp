/*
 * Runs the lists' work on one named Qt thread: the context object moves there at construction,
 * run() queues closures through it, and the destructor runs the stop closure there before quitting
 * and joining the thread.
 */
#include "weblists/listthread.h"

namespace zavrek::server {

ListThread::ListThread()
{
    m_thread.setObjectName(QStringLiteral("zavrek-lists"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

ListThread::~ListThread()
{
    run(
        [this] {
            if (m_stop)
                m_stop();
            // Its thread ends next; it is deleted with this from here.
            m_context.moveToThread(nullptr);
        },
        true);
    m_thread.quit();
    m_thread.wait();
}

void ListThread::run(std::function<void()> what, bool wait)
{
    // On the thread itself, a blocking queued call would wait on its own event loop, so the
    // closure runs directly here.
    if (QThread::currentThread() == &m_thread) {
        what();
        return;
    }
    QMetaObject::invokeMethod(&m_context, std::move(what),
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace zavrek::server
