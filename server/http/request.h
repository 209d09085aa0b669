#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace zavrek::server::http {

// Byte ranges as asked for: (first, last), -1 where a side was left open.
using Ranges = QList<QPair<qint64, qint64>>;
using Fields = QList<QPair<QByteArray, QByteArray>>;

// What a route sees of a request: the head as the library parsed it, in the types
// the routes work with.
struct Request
{
    QByteArray method;
    QByteArray version;
    QByteArray target; // as sent: percent-encoded, query included
    QString path;      // the target's path, decoded
    Fields headers;    // as received, names as sent
    // The query and the cookies as the library decoded them ('+' in the query is a blank).
    QList<QPair<QString, QString>> params;
    QList<QPair<QString, QString>> cookies;
    Ranges ranges; // from "Range: bytes=..."
    QString remoteAddress;
    QString localAddress; // where the connection came in
    quint16 localPort = 0;

    // The target's path and query, still percent-encoded.
    QByteArray rawPath() const;
    QByteArray rawQuery() const;
    bool hasHeader(const char* name) const;
    // The index-th value of a header (names without regard to case), or empty.
    QByteArray header(const char* name, qsizetype index = 0) const;
    bool hasParam(const char* name) const;
    // The first value of a query field or cookie, or empty.
    QString param(const char* name) const;
    QString cookie(const char* name) const;
};

// "bytes=0-99,200-,-50"; anything malformed leaves no ranges (the whole file).
Ranges parseRanges(const QByteArray& value);

// The ranges of a file of `total` bytes that can be sent: suffix ranges resolved,
// open ends closed, ends past the file cut to it, the unsatisfiable ones dropped.
// Empty when none is left (an answer of 416).
Ranges satisfiableRanges(const Ranges& asked, qint64 total);

} // namespace zavrek::server::http
