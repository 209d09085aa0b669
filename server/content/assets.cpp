/*
 * Serves the pages' scripts from the Qt resource system. On first use, a fixed list of seven
 * scripts is read once into a table keyed by file name. Each entry is given an ETag taken from a
 * digest of its body and a JavaScript content type. find() looks names up in that table, and
 * address() builds a versioned URL from the entry's tag. builtIn() reads any other resource file
 * afresh on every call. Resources are registered through initServerAssets() before any read.
 */
#include "content/assets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

// The function-local static is initialised once, even under concurrent first calls, so the
// resource is registered exactly once.
static void initServerAssets()
{
    // The resources live in a static library: nothing else would pull them in.
    static const bool once = [] {
        Q_INIT_RESOURCE(serverassets);
        return true;
    }();
    Q_UNUSED(once);
}

namespace zavrek::server::assets {

namespace {

const QHash<QString, Asset>& all()
{
    // Built on the first call; concurrent first callers wait for it, and later calls share the
    // same table.
    static const QHash<QString, Asset> table = [] {
        initServerAssets();
        QHash<QString, Asset> out;
        for (const char* name : {"menu.js", "player.js", "player-tracks.js", "player-convert.js",
                                 "ticker.js", "banner.js", "blank.js"}) {
            QFile file(QStringLiteral(":/zavrek-server/assets/") + QLatin1String(name));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("server asset %s missing from the build", name);
            Asset a;
            a.body = file.readAll();
            // The first 20 hex digits of the body's SHA-1, wrapped in double quotes as an HTTP
            // ETag requires.
            a.etag = '"' +
                     QCryptographicHash::hash(a.body, QCryptographicHash::Sha1).toHex().left(20) +
                     '"';
            a.contentType = "text/javascript; charset=utf-8";
            out.insert(QLatin1String(name), a);
        }
        return out;
    }();
    return table;
}

} // namespace

const Asset* find(const QString& name)
{
    const auto& table = all();
    const auto it = table.constFind(name);
    // Points into the static table, which never changes after it is built, so the pointer stays
    // valid.
    return it == table.constEnd() ? nullptr : &*it;
}

// Not cached: reads on every call and gives an empty array when the file is absent or unreadable.
QByteArray builtIn(const QString& name)
{
    initServerAssets();
    QFile file(QStringLiteral(":/zavrek-server/assets/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString address(const QString& name)
{
    const Asset* a = find(name);
    // mid(1, 12) skips the tag's opening quote and takes 12 hex digits. An unknown name gives
    // "?v=" with nothing after it.
    return QStringLiteral("/assets/") + name + QStringLiteral("?v=") +
           (a ? QString::fromLatin1(a->etag.mid(1, 12)) : QString());
}

} // namespace zavrek::server::assets
