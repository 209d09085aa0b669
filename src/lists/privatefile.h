#pragma once

#include <QByteArray>
#include <QString>

// Files that hold what only their user may read (passwords, lists whose addresses
// carry them): created 0600 before the first byte goes in, in folders made 0700.

// Creates the folder (and its parents) where needed and makes it the user's alone.
bool makePrivateFolder(const QString& path);
// Replaces the file's content in one step, readable and writable by the user alone;
// its folder is made private first. False on failure.
bool writePrivateFile(const QString& path, const QByteArray& content);
