#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zavrek::server {

// The operator's announcement file: one announcement per line, "#" lines are
// comments, and an optional " | http(s)://link" at the end of a line gives the
// ticker a link for it. Read afresh for every request, so edits show at once.
class Announcements
{
public:
    struct Item
    {
        QString text;
        QString link;
    };
    struct Result
    {
        QList<Item> items;
        QStringList problems;
    };

    static Result parse(const QString& text);
    static Result load(const QString& path);

    // The body of the announcement page: every text HTML-escaped and followed by
    // "<BR>", nothing else, so the program's split gives exactly the texts.
    static QString body(const QList<Item>& items);
};

} // namespace zavrek::server
