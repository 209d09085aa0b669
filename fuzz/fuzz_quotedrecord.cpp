// The quoted-record reader ("settings.dat", "news.dat", the archive) and the
// theme-index reader, on any bytes a user, an older version or a crash left.
#include "base/programfolder.h"
#include "base/quotedrecord.h"
#include "base/settingsfiles.h"
#include "fuzzsupport.h"

#include <QFile>

namespace {
bool writesBackWhole(const QString& field)
{
    // Nothing is escaped: a quote ends the field early, and a line end inside a
    // field is kept only because the quote runs past it.
    return !field.contains(QLatin1Char('"'));
}

void putFile(const ProgramFolder& folder, const QString& name, const std::uint8_t* data,
             std::size_t size)
{
    QFile f(folder.filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzzText(data, size);

    // Every field is read, the reader always ends, and each read moves on.
    QuotedRecordReader reader(text);
    QStringList all;
    while (const auto field = reader.readField()) {
        all << *field;
        FUZZ_ASSERT(all.size() <= text.size() + 1);
    }
    FUZZ_ASSERT(reader.atEnd());

    // A record read is written back and read again as the same fields.
    const QStringList five = QuotedRecordReader(text).readFields(5);
    FUZZ_ASSERT(five.size() == 5);
    if (std::all_of(five.begin(), five.end(), writesBackWhole))
        FUZZ_ASSERT(QuotedRecordReader(QuotedRecord::format(five)).readFields(5) == five);

    // The same bytes as the program's own files.
    const ProgramFolder folder(fuzzFolder());
    SettingsFiles files(folder);
    putFile(folder, SettingsFiles::settingsFileName(), data, size);
    const QStringList settings = files.readSettingsRecord(5);
    FUZZ_ASSERT(settings.size() == 5);
    FUZZ_ASSERT(settings == QuotedRecordReader(text).readFields(5));
    if (writesBackWhole(settings[4]) && !settings[4].contains(QLatin1Char('\r')) &&
        !settings[4].contains(QLatin1Char('\n'))) {
        FUZZ_ASSERT(files.writeSettingsRecord(0, 1, 2, 1, settings[4]));
        const QStringList again = files.readSettingsRecord(5);
        FUZZ_ASSERT(again == (QStringList{QStringLiteral("0"), QStringLiteral("1"),
                                          QStringLiteral("2"), QStringLiteral("1"), settings[4]}));
    }

    putFile(folder, SettingsFiles::themesFileName(), data, size);
    const std::optional<int> index = files.readThemeIndex();
    if (index) {
        // A position read is written as a number line and reads back the same.
        FUZZ_ASSERT(files.writeThemeIndex(*index));
        FUZZ_ASSERT(files.readThemeIndex() == index);
    }
    return 0;
}
