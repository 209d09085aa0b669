/*
 * Shared fuzz helpers: a failed expectation prints its place and aborts, input bytes decode as
 * UTF-8, and one scratch folder serves the whole process.
 */
#include "fuzzsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

void fuzzFailed(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: expectation failed: %s\n", file, line, what);
    std::abort();
}

QString fuzzText(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

const QString& fuzzFolder()
{
    // Made on the first call only; QTemporaryDir removes it when the process exits.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/zavrek-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/zavrek-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}
