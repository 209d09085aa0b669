/*
 * Keeps suspended exchanges alive by shared pointer while their connections rest. takeSuspended()
 * and resume() count each connection between being taken off under the mutex and being resumed
 * outside it, so a stop can wait for that count to reach zero.
 */
#include "http/exchanges.h"

#include <microhttpd.h>

#include <unistd.h>

namespace zavrek::server::http {

Exchange::~Exchange()
{
    // A file never handed to the library (the server stopped first).
    if (fileFd >= 0)
        ::close(fileFd);
}

void Exchanges::suspend(const ExchangePtr& ex)
{
    ex->suspended = true;
    m_suspended.emplace(ex.get(), ex);
    MHD_suspend_connection(ex->connection);
}

MHD_Connection* Exchanges::takeSuspended(Exchange* ex)
{
    // An exchange that is not resting, or already finished, has no connection to resume; null
    // makes resume() do nothing.
    if (!ex->suspended || ex->finished)
        return nullptr;
    ex->suspended = false;
    m_suspended.erase(ex);
    ++m_resuming;
    return ex->connection;
}

void Exchanges::resume(MHD_Connection* connection)
{
    if (!connection)
        return;
    MHD_resume_connection(connection);
    std::lock_guard lock(mutex);
    --m_resuming;
    wake.notify_all();
}

std::vector<ExchangePtr> Exchanges::takeAll()
{
    std::vector<ExchangePtr> all;
    for (auto& [raw, ex] : m_suspended) {
        ex->suspended = false;
        all.push_back(ex);
    }
    m_suspended.clear();
    return all;
}

} // namespace zavrek::server::http
