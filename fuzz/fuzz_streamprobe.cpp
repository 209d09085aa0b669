// The probe that reads a provider's transport stream before a conversion starts,
// and the plan made of what it found. The same bytes fed whole and in pieces
// must give the same answer, and no answer may name more than the stream holds.
#include "convert/conversionplan.h"
#include "convert/streamprobe.h"
#include "fuzzsupport.h"

using namespace zavrek::server::convert;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const StreamProbe whole = StreamProbe::of(bytes);

    // In pieces of a size the input picks, as the network hands them over.
    StreamProbe pieces;
    const qsizetype step = size > 0 ? 1 + data[0] % 200 : 1;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        pieces.feed(bytes.sliced(at, std::min(step, bytes.size() - at)));
    FUZZ_ASSERT(whole.state() == pieces.state());
    FUZZ_ASSERT(whole.streams() == pieces.streams());
    FUZZ_ASSERT(whole.bytesSeen() == qint64(size));

    // A table read from N bytes names at most as many streams as fit in them.
    FUZZ_ASSERT(whole.streams().size() <= qsizetype(size / 5));
    for (const auto& es : whole.streams()) {
        FUZZ_ASSERT(es.pid >= 0 && es.pid < 0x2000);
        FUZZ_ASSERT(!(es.isVideo() && es.isAudio()));
    }

    const ConversionPlan plan = ConversionPlan::of(whole.streams());
    FUZZ_ASSERT(plan.video == ConversionPlan::Step::None || plan.videoStream.isVideo());
    FUZZ_ASSERT(plan.audio == ConversionPlan::Step::None || plan.audioStream.isAudio());
    FUZZ_ASSERT(!plan.converts() || !plan.hardestCodec().isEmpty());
    const QStringList args = plan.arguments({});
    FUZZ_ASSERT(args.last() == QStringLiteral("pipe:1"));
    return 0;
}
