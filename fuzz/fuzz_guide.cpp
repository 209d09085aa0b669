// The server's XMLTV programme guide, plain or gzip-compressed, and its time stamps.
#include "content/guide.h"
#include "fuzzsupport.h"

#include <QDateTime>

using namespace zavrek;
using namespace zavrek::server;

namespace {
// The seeds' programmes lie around this moment (2026-01-01 12:00 UTC).
constexpr qint64 kNowMs = 1767268800000;

// A time the reader accepted is the same moment when written again in UTC.
void checkTime(const QString& text)
{
    const qint64 ms = Guide::parseTime(text);
    if (ms < 0)
        return;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    FUZZ_ASSERT(utc.isValid());
    FUZZ_ASSERT(utc.time().msec() == 0);
    // Four-digit years only: a zone offset can carry year 9999 over.
    if (utc.date().year() >= 1000 && utc.date().year() <= 9999)
        FUZZ_ASSERT(Guide::parseTime(utc.toString(QStringLiteral("yyyyMMddHHmmss +0000"))) == ms);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Guide::Window window = Guide::windowAround(kNowMs);
    const Guide::Result result = Guide::parse(bytes, window);

    if (!result.usable)
        FUZZ_ASSERT(result.programmes.isEmpty());
    // A name leads to programmes, and is found again when written as it was kept.
    for (auto it = result.names.cbegin(); it != result.names.cend(); ++it) {
        FUZZ_ASSERT(result.programmes.contains(it.value()));
        FUZZ_ASSERT(Guide::foldName(it.key()) == it.key());
    }
    for (auto it = result.programmes.cbegin(); it != result.programmes.cend(); ++it) {
        const QString& channel = it.key();
        FUZZ_ASSERT(!channel.isEmpty() && channel.size() <= 200);
        FUZZ_ASSERT(channel == channel.toLower());
        const QList<Programme>& list = it.value();
        FUZZ_ASSERT(!list.isEmpty());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Programme& p = list[i];
            FUZZ_ASSERT(p.start < p.stop);
            FUZZ_ASSERT(p.start <= window.to);
            FUZZ_ASSERT(!p.title.isEmpty() && p.title.size() <= 200);
            FUZZ_ASSERT(p.title == p.title.simplified() || p.title.size() == 200);
            // In order and never two at once: the menu shows one programme per moment.
            if (i > 0)
                FUZZ_ASSERT(list[i - 1].stop <= p.start);
        }
    }

    // The start of the input as a time stamp on its own.
    checkTime(fuzzText(data, std::min<std::size_t>(size, 40)));
    return 0;
}
