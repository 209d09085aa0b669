#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace zavrek::server {

// Inflates gzip or zlib data as it comes, a bounded piece at a time, and stops
// at a cap on what comes out: a few kilobytes of packed zeros can stand for
// gigabytes, so nothing that inflates data from the web or a kept copy may do it
// without one. gzip members after the first are read on as one stream, as gzip
// itself reads them; bytes after the last that start no member are ignored.
class Gunzip final
{
public:
    enum class State
    {
        Running,  // more input may follow
        Ended,    // the stream ended as it should
        TooLarge, // more than the cap came out
        Broken,   // not gzip or zlib, or damaged
    };

    // The most bytes read() may hand out in all; it must be given.
    explicit Gunzip(qint64 maxOutput);
    ~Gunzip();
    Gunzip(const Gunzip&) = delete;
    Gunzip& operator=(const Gunzip&) = delete;

    // Two bytes tell gzip.
    static bool isGzip(QByteArrayView head);

    // Queues packed bytes; call again once needsInput().
    void feed(const QByteArray& input);
    bool needsInput() const;
    // Up to `max` inflated bytes from what was fed; empty when it needs input, or
    // when the stream ended or failed (see state()).
    QByteArray read(qsizetype max = 64 * 1024);

    State state() const { return m_state; }
    // The data so far ends where a stream may end (the input may still hold more
    // members).
    bool complete() const;
    qint64 produced() const { return m_produced; }
    // Plain words for a state that is not Running or Ended.
    QString problem() const;

    // All of `input` inflated, if it ends as it should within the cap;
    // otherwise empty with `state` saying why (when given).
    static QByteArray inflateAll(const QByteArray& input, qint64 maxOutput, State* state = nullptr);

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_input;
    qsizetype m_used = 0;
    const qint64 m_max;
    qint64 m_produced = 0;
    State m_state = State::Running;
};

} // namespace zavrek::server
