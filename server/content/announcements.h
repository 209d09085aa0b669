#pragma once

#include <QDateTime>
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

    // The one announcement the announcement page shows: the newest (the file's
    // last), or with a rotation period set by the operator, each in turn from the
    // newest back, `rotationMinutes` each. The program takes every item of the page
    // that differs from the one it stored as new, so a page with more than one
    // item would announce again at every poll; with one, an item is announced once
    // each time it comes up. Empty when there is none.
    static QList<Item> shownItem(const QList<Item>& items, int rotationMinutes,
                                 const QDateTime& now);

    // The body of the announcement page: every text HTML-escaped and followed by
    // "<BR>", nothing else, so the program's split gives exactly the texts.
    static QString body(const QList<Item>& items);
};

} // namespace zavrek::server
