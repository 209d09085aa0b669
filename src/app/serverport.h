#pragma once

#include <QByteArray>

#include <optional>

// The embedded server's port of the last run, kept in the program folder: the
// pages keep what they remember (favourite channels, recently played, the
// volume) per address, and a new port would be a new address with nothing in it.
namespace ServerPort {
// The port the file's text names, 0 (any free one) when there is no file or it
// names no port a user program may take (1024..65535).
quint16 remembered(const std::optional<QByteArray>& fileText);
// What the file holds for `port`.
QByteArray fileText(quint16 port);
} // namespace ServerPort
