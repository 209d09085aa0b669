// What the server makes of an answer from a list or guide address (a list, a
// guide, a login page, a JSON error, binary; a guide whole or cut short), and the
// masking of secrets that every logged address goes through.
#include "fuzzsupport.h"
#include "vocabulary/redact.h"
#include "weblists/answerkind.h"
#include "weblists/guideend.h"

#include <QRegularExpression>

using namespace zavrek;
using namespace zavrek::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const AnswerKind kind = classifyAnswer(bytes);
    // Only the first few kilobytes decide.
    FUZZ_ASSERT(classifyAnswer(bytes.left(4096)) == kind);
    // A kind is taken for a list or a guide, never for both; anything else says why,
    // in both languages.
    const LocalisedText asList = answerProblem(kind, false);
    const LocalisedText asGuide = answerProblem(kind, true);
    FUZZ_ASSERT(asList.isEmpty() == (kind == AnswerKind::Playlist || kind == AnswerKind::Text));
    FUZZ_ASSERT(asGuide.isEmpty() == (kind == AnswerKind::Guide));
    FUZZ_ASSERT(asList.turkish.isEmpty() == asList.english.isEmpty());
    FUZZ_ASSERT(asGuide.turkish.isEmpty() == asGuide.english.isEmpty());

    // Whether a guide arrived whole does not depend on how the network cut it up.
    GuideEnd whole(1 << 20), split(1 << 20);
    whole.add(bytes);
    const qsizetype cut = size > 0 ? qsizetype(data[0]) % (bytes.size() + 1) : 0;
    split.add(bytes.left(cut));
    split.add(bytes.mid(cut));
    FUZZ_ASSERT(whole.complete() == split.complete());

    const QString text = fuzzText(data, size);
    const QString masked = redactSecrets(text);
    // Masking what is masked changes nothing, and no password value is left.
    FUZZ_ASSERT(redactSecrets(masked) == masked);
    static const QRegularExpression left(
        QStringLiteral(R"((?:^|[?&;\s"'])password=(?!\*\*\*)[^&#\s"'<>])"),
        QRegularExpression::CaseInsensitiveOption);
    FUZZ_ASSERT(!left.match(masked).hasMatch());
    return 0;
}
