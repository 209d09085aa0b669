#pragma once

#include <QJsonObject>
#include <QString>

// A channel as the menu page describes it: what the banner shows and what the
// sleep timer needs to know when the programme on air ends.
struct ChannelInfo
{
    QString id;
    int number = 0;
    QString name;
    QString list;
    // An absolute address, or empty.
    QString logo;
    QString now;
    QString next;
    // Milliseconds since the epoch; 0 when the guide does not say.
    qint64 nowStart = 0;
    qint64 nowEnd = 0;

    bool isValid() const { return !id.isEmpty(); }
    // From a "describe" answer of the menu page; an invalid record for anything else.
    static ChannelInfo fromAnswer(const QJsonObject& answer);
    friend bool operator==(const ChannelInfo&, const ChannelInfo&) = default;
};
