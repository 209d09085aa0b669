#pragma once

#include <QByteArray>
#include <QString>

namespace zavrek::server::assets {

// The pages' scripts, built into the server: the pages carry no inline script, so
// the content security policy can allow scripts from the server only.
struct Asset
{
    QByteArray body;
    // A strong validator: a digest of the body.
    QByteArray etag;
    QByteArray contentType;
};

// The script called `name` ("menu.js"); null for any other name.
const Asset* find(const QString& name);
// "/assets/<name>?v=<digest>": a changed script gets a new address, so the old
// one can be cached for long.
QString address(const QString& name);
// A file built into the server beside the scripts but not served: the pages'
// templates and style sheets ("menu.html"). Null when there is none.
QByteArray builtIn(const QString& name);

} // namespace zavrek::server::assets
