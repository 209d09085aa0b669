#pragma once

#include <QByteArray>

#include <memory>

namespace zavrek::server {

class Gunzip;

// Whether a guide download arrived whole. A provider that closes the connection
// mid-way without a length, or a gzip stream cut short, looks like a finished
// answer to HTTP; kept as the copy it would replace a good guide with half of
// one. Fed with the answer's pieces as they come (gzip is inflated on the way and
// thrown away, up to `maxText` bytes: a guide no reader would take is not
// inflated to its end), it keeps only the last bytes of the text.
class GuideEnd
{
public:
    explicit GuideEnd(qint64 maxText);
    ~GuideEnd();
    GuideEnd(const GuideEnd&) = delete;
    GuideEnd& operator=(const GuideEnd&) = delete;

    void add(const QByteArray& piece);
    // The text ends with the closing </tv> (blanks and comments aside), and a
    // gzip stream ended as gzip streams end.
    bool complete() const;
    // More than `maxText` bytes of text: the rest was not looked at.
    bool tooLarge() const;

private:
    const qint64 m_maxText;
    std::unique_ptr<Gunzip> m_gunzip;
    bool m_started = false;
    bool m_broken = false;
    qint64 m_plain = 0;
    QByteArray m_tail;
};

} // namespace zavrek::server
