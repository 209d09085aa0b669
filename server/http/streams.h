#pragma once

#include "http/exchanges.h"

#include <map>
#include <vector>

struct MHD_Connection;
struct MHD_Response;

namespace zavrek::server::http {

// Answers whose bytes are made while they go out, without a length. A paced
// provider never blocks: it runs on the network thread, and when it has nothing
// to send its connection rests until a timer wakes it. A blocking provider runs on
// the thread that handled the request and fills a bounded buffer that the network
// thread drains, resting the connection while the buffer is empty.
class Streams final
{
public:
    explicit Streams(Exchanges& exchanges) : m_exchanges(exchanges) {}
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

    // The library's answer for an exchange whose response is paced or blocking.
    MHD_Response* respond(const ExchangePtr& ex);
    // On the thread that handled a blocking answer's request: runs its provider
    // until it ends, fails, the listener goes or the server stops.
    void runBlocking(const ExchangePtr& ex);

    // Mutex held: the paced streams whose rest is over, taken off to be resumed
    // (after letting go of the mutex).
    std::vector<MHD_Connection*> takeDue(Clock::time_point now);
    // Mutex held: when the next rest ends, or `otherwise` when that is later.
    Clock::time_point nextDue(Clock::time_point otherwise) const;
    // Mutex held, at the stop.
    void clear() { m_rests.clear(); }

private:
    struct Stream; // a streamed answer's closure for the library
    static ssize_t readPaced(void* cls, uint64_t pos, char* buf, size_t max);
    static ssize_t readBlocking(void* cls, uint64_t pos, char* buf, size_t max);
    static void freeStream(void* cls);

    Exchanges& m_exchanges;
    // Resting paced streams by the end of their rest.
    std::multimap<Clock::time_point, ExchangePtr> m_rests;
};

} // namespace zavrek::server::http
