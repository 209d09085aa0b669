#pragma once

#include "lists/opentarget.h"

#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// Looks at the first bytes behind a file or address to tell a channel list from a
// single stream. Addresses are read in the background and only as far as needed;
// the answer comes through the callback, on this object's thread.
class LocationProbe final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationProbe)

public:
    explicit LocationProbe(QObject* parent = nullptr);
    ~LocationProbe() override;

    static qint64 headBytes() { return 8192; }

    void probe(const QString& location, std::function<void(OpenTarget::Kind)> done);

private:
    QNetworkAccessManager* m_network;
};
