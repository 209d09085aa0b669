/*
 * Resolves the server addresses and builds the lists bridge. When the config asks for the embedded
 * server, it starts that server and fills the content address, and any ticker or video address
 * still missing, from the server's base. The port is read from and written to a server-port file
 * in the program's folder.
 */
#include "app/ui/serverwiring.h"

#include "app/serverport.h"
#include "app/ui/appservices.h"
#include "app/ui/listsbridge.h"
#include "base/localeinfo.h"

#include "service/embeddedserver.h"

#include <QCoreApplication>

bool startServers(AppServices& s, const ServerBases& cli, ServerBases& bases, QString& error)
{
    const ServerConfig::Result config = ServerConfig::resolve(cli, s.conf);
    if (!config.errors.isEmpty()) {
        // All config errors are reported at once, one per line.
        error = config.errors.join(QLatin1Char('\n'));
        return false;
    }
    bases = config.bases;
    s.lists = std::make_unique<ListsBridge>(
        s.folder->path(), s.conf, userLocaleName(LocaleEnglishLanguage) == QLatin1String("Turkish"),
        !config.useEmbeddedServer);
    if (!config.useEmbeddedServer)
        return true;

    // No content server named: the program brings its own, on loopback only.
    s.server = std::make_unique<zavrek::server::EmbeddedServer>();
    const QString portFile = s.folder->filePath(QStringLiteral("server-port"));
    auto serverOptions = zavrek::server::ServerOptions::defaults();
    serverOptions.offerOwnLists = true;
    s.lists->prepare(serverOptions);
    const quint16 lastPort = ServerPort::remembered(readWholeFile(portFile));
    serverOptions.port = lastPort;
    // A remembered port of 0 skips the first attempt and goes straight to the start below.
    if (serverOptions.port != 0 && !s.server->start(serverOptions))
        serverOptions.port = 0; // taken by now: any free one, remembered from now on
    if (!s.server->isRunning() && !s.server->start(serverOptions)) {
        error = QCoreApplication::translate(
            "ZavrekApp", "The built-in content server could not be started. Name a content "
                         "server with --content-server URL.");
        return false;
    }
    s.lists->attach(s.server.get());
    // The file is rewritten only when the port changed, for example when the remembered one was
    // taken.
    if (s.server->port() != lastPort)
        writeFileAtomically(portFile, ServerPort::fileText(s.server->port()));
    const QString base = s.server->baseUrl();
    bases.content = base;
    // Ticker and video fall back to the embedded server only when the config left them empty.
    if (bases.ticker.isEmpty())
        bases.ticker = base;
    if (bases.video.isEmpty())
        bases.video = base;
    return true;
}
