#include "http/streams.h"

#include <microhttpd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace zavrek::server::http {

namespace {

// What a blocking provider may have waiting before it must wait for the network.
constexpr qsizetype streamBufferBytes = 256 * 1024;

// Hands the library as much of a stream's waiting bytes as it asks for.
ssize_t takePending(Exchange& ex, char* buf, size_t max)
{
    const qsizetype n = std::min(qsizetype(max), ex.pending.size());
    memcpy(buf, ex.pending.constData(), size_t(n));
    ex.pending.remove(0, n);
    ex.offset += n;
    ex.bytes += quint64(n);
    return ssize_t(n);
}

// The exchanges' lock, held unless the server is stopping: a stream must not read
// on, nor start to rest, once the stop has woken every connection.
std::unique_lock<std::mutex> lockUnlessStopping(Exchanges& exchanges)
{
    std::unique_lock lock(exchanges.mutex);
    if (exchanges.stopping)
        lock.unlock();
    return lock;
}

} // namespace

struct Streams::Stream
{
    Streams* self;
    ExchangePtr ex;
};

void Streams::freeStream(void* cls)
{
    delete static_cast<Stream*>(cls);
}

MHD_Response* Streams::respond(const ExchangePtr& ex)
{
    return MHD_create_response_from_callback(
        MHD_SIZE_UNKNOWN, 16 * 1024,
        ex->response.kind == Response::Kind::Paced ? &Streams::readPaced : &Streams::readBlocking,
        new Stream{this, ex}, &Streams::freeStream);
}

void Streams::runBlocking(const ExchangePtr& ex)
{
    std::mutex& mutex = m_exchanges.mutex;
    DataSink sink;
    bool done = false;
    sink.write = [&](const char* data, qsizetype length) {
        std::unique_lock lock(mutex);
        while (ex->pending.size() >= streamBufferBytes && !ex->finished && !m_exchanges.stopping)
            ex->room.wait_for(lock, std::chrono::milliseconds(200));
        if (ex->finished || m_exchanges.stopping)
            return false;
        ex->pending.append(data, length);
        MHD_Connection* c = m_exchanges.takeSuspended(ex.get());
        lock.unlock();
        m_exchanges.resume(c);
        return true;
    };
    sink.done = [&] { done = true; };
    sink.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    qint64 offset = 0;
    bool ok = true;
    while (!done) {
        {
            std::lock_guard lock(mutex);
            if (ex->finished || m_exchanges.stopping) {
                ok = false;
                break;
            }
            offset = ex->offset + ex->pending.size();
        }
        if (!ex->response.provider(offset, sink)) {
            ok = false;
            break;
        }
    }
    MHD_Connection* c = nullptr;
    ContentProvider spent;
    {
        std::lock_guard lock(mutex);
        ex->ended = ok;
        ex->failed = !ok;
        c = m_exchanges.takeSuspended(ex.get());
        // What the provider holds (a relay's network objects) belongs to this thread:
        // it goes here, not with the exchange's last owner on the network thread.
        spent = std::move(ex->response.provider);
    }
    m_exchanges.resume(c);
}

std::vector<MHD_Connection*> Streams::takeDue(Clock::time_point now)
{
    std::vector<MHD_Connection*> due;
    while (!m_rests.empty() && m_rests.begin()->first <= now) {
        ExchangePtr ex = m_rests.begin()->second;
        m_rests.erase(m_rests.begin());
        if (MHD_Connection* c = m_exchanges.takeSuspended(ex.get()))
            due.push_back(c);
    }
    return due;
}

Clock::time_point Streams::nextDue(Clock::time_point otherwise) const
{
    return m_rests.empty() ? otherwise : std::min(otherwise, m_rests.begin()->first);
}

ssize_t Streams::readPaced(void* cls, uint64_t, char* buf, size_t max)
{
    auto* stream = static_cast<Stream*>(cls);
    Exchanges& exchanges = stream->self->m_exchanges;
    Exchange& ex = *stream->ex;
    if (!lockUnlessStopping(exchanges))
        return MHD_CONTENT_READER_END_WITH_ERROR;
    // Only this thread touches a paced stream's bytes.
    if (ex.pending.isEmpty() && !ex.ended) {
        ex.pauseMs = 0;
        DataSink sink;
        sink.write = [&ex](const char* data, qsizetype length) {
            ex.pending.append(data, length);
            return true;
        };
        sink.done = [&ex] { ex.ended = true; };
        sink.pause = [&ex](int ms) { ex.pauseMs = std::max(ms, 1); };
        if (!ex.response.provider(ex.offset, sink))
            return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    if (!ex.pending.isEmpty())
        return takePending(ex, buf, max);
    if (ex.ended)
        return MHD_CONTENT_READER_END_OF_STREAM;
    // Nothing yet: the connection rests until the timer wakes it. A stop that came
    // while the provider ran has already woken every resting connection; this one
    // must not start resting after it.
    const auto lock = lockUnlessStopping(exchanges);
    if (!lock)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    exchanges.suspend(stream->ex);
    stream->self->m_rests.emplace(
        Clock::now() + std::chrono::milliseconds(std::max(ex.pauseMs, 10)), stream->ex);
    exchanges.wake.notify_all();
    return 0;
}

ssize_t Streams::readBlocking(void* cls, uint64_t, char* buf, size_t max)
{
    auto* stream = static_cast<Stream*>(cls);
    Exchanges& exchanges = stream->self->m_exchanges;
    Exchange& ex = *stream->ex;
    const auto lock = lockUnlessStopping(exchanges);
    if (!lock)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    if (!ex.pending.isEmpty()) {
        const ssize_t n = takePending(ex, buf, max);
        ex.room.notify_all();
        return n;
    }
    if (ex.ended)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (ex.failed)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    // The producer resumes the connection with its next bytes.
    exchanges.suspend(stream->ex);
    return 0;
}

} // namespace zavrek::server::http
