// "zavrek.conf" and the server base addresses in it (and on the command line).
#include "base/serverbases.h"
#include "fuzzsupport.h"

#include <QUrl>

namespace {
// The program appends paths to a base: the result must stay on the base's server.
void checkBase(const QString& base)
{
    FUZZ_ASSERT(base.startsWith(QStringLiteral("http://")) ||
                base.startsWith(QStringLiteral("https://")));
    FUZZ_ASSERT(!base.endsWith(QLatin1Char('/')));
    FUZZ_ASSERT(ServerConfig::normaliseBase(base) == base);
    const QUrl url(base);
    const QUrl page(base + QStringLiteral("/zavrek_tr_v3/menu4.asp?a=1"));
    FUZZ_ASSERT(page.isValid());
    FUZZ_ASSERT(page.scheme() == url.scheme());
    FUZZ_ASSERT(page.host() == url.host());
    FUZZ_ASSERT(page.port() == url.port());
    FUZZ_ASSERT(page.path().endsWith(QStringLiteral("/zavrek_tr_v3/menu4.asp")));
    FUZZ_ASSERT(page.query() == QStringLiteral("a=1"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzzText(data, size);

    if (const auto base = ServerConfig::normaliseBase(text))
        checkBase(*base);

    const ServerConfig::Result fromFile = ServerConfig::resolve({}, text);
    if (fromFile.errors.isEmpty()) {
        for (const QString& base :
             {fromFile.bases.content, fromFile.bases.ticker, fromFile.bases.video}) {
            if (!base.isEmpty())
                checkBase(base);
        }
        FUZZ_ASSERT(fromFile.useEmbeddedServer == fromFile.bases.content.isEmpty());
    } else {
        FUZZ_ASSERT(!fromFile.useEmbeddedServer);
    }

    // The command line wins over the file.
    ServerBases cli;
    cli.content = QStringLiteral("http://127.0.0.1:8080");
    const ServerConfig::Result withCli = ServerConfig::resolve(cli, text);
    FUZZ_ASSERT(withCli.bases.content == cli.content);
    FUZZ_ASSERT(!withCli.useEmbeddedServer);
    return 0;
}
