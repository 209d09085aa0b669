// The operator's announcement file, and the page body the program splits at "<BR>".
#include "content/announcements.h"
#include "fuzzsupport.h"

using namespace zavrek;
using namespace zavrek::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Announcements::Result result = Announcements::parse(fuzzText(data, size));
    for (const Announcements::Item& item : result.items) {
        FUZZ_ASSERT(!item.text.isEmpty());
        FUZZ_ASSERT(item.link.isEmpty() ||
                    item.link.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                    item.link.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive));
    }
    // The program's split gives exactly one piece per announcement, and no piece
    // carries markup of its own.
    const QString body = Announcements::body(result.items);
    QStringList pieces = body.split(QStringLiteral("<BR>"));
    FUZZ_ASSERT(pieces.takeLast().isEmpty());
    FUZZ_ASSERT(pieces.size() == result.items.size());
    for (const QString& piece : std::as_const(pieces)) {
        FUZZ_ASSERT(!piece.isEmpty());
        FUZZ_ASSERT(!piece.contains(QLatin1Char('<')) && !piece.contains(QLatin1Char('>')));
    }
    return 0;
}
