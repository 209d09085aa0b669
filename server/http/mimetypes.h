#pragma once

#include <QByteArray>
#include <QString>

namespace zavrek::server::http {

// The Content-Type a file is served with, from its name.
QByteArray mimeTypeForFile(const QString& path);

} // namespace zavrek::server::http
