#pragma once

#include "http/request.h"
#include "http/response.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct MHD_Connection;

namespace zavrek::server::http {

using Clock = std::chrono::steady_clock;

// One request, from its complete head to its answer's end. Shared by the network
// thread, the thread handling it and a stream's producer; the fields below the
// request are guarded by Exchanges::mutex.
struct Exchange
{
    Exchange() = default;
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    MHD_Connection* connection = nullptr;
    Request request;
    Response response;
    bool dispatched = false;
    bool ready = false;
    bool suspended = false;
    bool finished = false;
    int status = 0;
    quint64 bytes = 0;
    quint64 bodyBytes = 0;
    // A file answer: the file, opened once, and the part of it that is sent.
    int fileFd = -1;
    quint64 fileFrom = 0;
    quint64 fileLength = 0;
    QByteArray contentRange;
    // Streams: bytes waiting for the network thread.
    QByteArray pending;
    qint64 offset = 0;
    bool ended = false;
    bool failed = false;
    int pauseMs = 0;
    std::condition_variable room;
};

using ExchangePtr = std::shared_ptr<Exchange>;

// The exchanges whose connection rests (suspended in the library) until their
// answer or a stream's next bytes are there, and the one mutex that guards them and
// every exchange's shared fields. No thread but the network thread ever holds both
// this mutex and one of the library's.
class Exchanges final
{
public:
    std::mutex mutex;
    // Woken at every change that someone may wait for: the stop, a connection
    // resumed, a stream's room, a paced stream's rest.
    std::condition_variable wake;
    bool stopping = false;

    Exchanges() = default;
    Exchanges(const Exchanges&) = delete;
    Exchanges& operator=(const Exchanges&) = delete;

    // Mutex held.
    void suspend(const ExchangePtr& ex);
    // Mutex held. The caller resumes the connection it returns after letting go of
    // the mutex.
    MHD_Connection* takeSuspended(Exchange* ex);
    // Mutex not held; null does nothing.
    void resume(MHD_Connection* connection);
    // Mutex held: the exchange is over.
    void forget(Exchange* ex) { m_suspended.erase(ex); }
    // Mutex held, at the stop: every resting exchange, taken off.
    std::vector<ExchangePtr> takeAll();
    // Mutex held: whether a connection taken off is still to be resumed.
    bool resuming() const { return m_resuming > 0; }

private:
    std::unordered_map<Exchange*, ExchangePtr> m_suspended;
    int m_resuming = 0; // connections taken off and not yet resumed
};

} // namespace zavrek::server::http
