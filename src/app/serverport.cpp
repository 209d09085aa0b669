/*
 * Converts the remembered-port file's text to a port and back, written as a decimal number with a
 * newline.
 */
#include "app/serverport.h"

quint16 ServerPort::remembered(const std::optional<QByteArray>& fileText)
{
    if (!fileText)
        return 0;
    bool ok = false;
    const uint port = fileText->trimmed().toUInt(&ok);
    return ok && port >= 1024 && port <= 65535 ? quint16(port) : 0;
}

QByteArray ServerPort::fileText(quint16 port)
{
    return QByteArray::number(port) + '\n';
}
