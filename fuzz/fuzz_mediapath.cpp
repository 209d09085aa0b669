// The server's "/data/" route: whatever path a request names, only files inside
// the data folder are ever served. Goes over loopback HTTP to the real server, so
// that the target does not depend on how the route is built inside.
#include "fuzzsupport.h"
#include "service/contentserver.h"
#include "service/embeddedserver.h"

#include <QDir>
#include <QFile>

#include <httplib.h>

#include <memory>

using namespace zavrek;
using namespace zavrek::server;

namespace {
const char kInside[] = "inside the data folder";
const char kSecret[] = "SECRET outside the data folder";

void put(const QString& path, const char* content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(content);
}

struct Setup
{
    Setup()
    {
        const QString root = fuzzFolder() + QStringLiteral("/server");
        const QString data = root + QStringLiteral("/data");
        put(data + QStringLiteral("/a.txt"), kInside);
        put(data + QStringLiteral("/sub/b.txt"), kInside);
        put(root + QStringLiteral("/secret.txt"), kSecret);
        put(root + QStringLiteral("/data-secret/c.txt"), kSecret);
        // Links that point out of the folder must not lead out of it.
        QFile::link(root + QStringLiteral("/secret.txt"), data + QStringLiteral("/link.txt"));
        QFile::link(root + QStringLiteral("/data-secret"), data + QStringLiteral("/dir"));
        ServerOptions options;
        options.dataDir = data;
        options.log = [](const QString&) {};
        if (!server.start(options, EmbeddedServer::Access::Open))
            std::abort();
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        client->set_url_encode(false);
        client->set_keep_alive(true);
        client->set_read_timeout(5, 0);
    }
    EmbeddedServer server;
    std::unique_ptr<httplib::Client> client;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    // A request target holds printable ASCII without blanks; anything else never
    // reaches the route.
    std::string path = "/data/";
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] <= 0x20 || data[i] >= 0x7f)
            return 0;
        path += char(data[i]);
    }
    const auto res = setup.client->Get(path);
    // Every request is answered, refusals included: one the server leaves hanging
    // would hold a client until the time-out.
    FUZZ_ASSERT(res);
    FUZZ_ASSERT(res->body.find("SECRET") == std::string::npos);
    if (res->status == 200 || res->status == 206)
        FUZZ_ASSERT(std::string(kInside).find(res->body) != std::string::npos);
    return 0;
}
