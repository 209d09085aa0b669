#pragma once

#include <QByteArray>

#include <memory>

namespace zavrek::server {

// Whether a guide download arrived whole. A provider that closes the connection
// mid-way without a length, or a gzip stream cut short, looks like a finished
// answer to HTTP; kept as the copy it would replace a good guide with half of
// one. Fed with the answer's pieces as they come (gzip is inflated on the way and
// thrown away), it keeps only the last bytes of the text.
class GuideEnd
{
public:
    GuideEnd();
    ~GuideEnd();
    GuideEnd(const GuideEnd&) = delete;
    GuideEnd& operator=(const GuideEnd&) = delete;

    void add(const QByteArray& piece);
    // The text ends with the closing </tv> (blanks and comments aside), and a
    // gzip stream ended as gzip streams end.
    bool complete() const;

private:
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
    bool m_started = false;
    bool m_broken = false;
    QByteArray m_tail;
};

} // namespace zavrek::server
