#pragma once

#include "lists/opentarget.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QThreadPool;

// Looks at the first bytes behind a file or address to tell a channel list from a
// single stream. Files and addresses are read in the background and only as far
// as needed; the answer comes through the callback, on this object's thread.
class LocationProbe final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationProbe)

public:
    explicit LocationProbe(QObject* parent = nullptr);
    ~LocationProbe() override;

    static qint64 headBytes() { return 8192; }

    // A local path is read on a worker thread and never waits on a FIFO or a
    // device: anything but a regular file is Unusable.
    void probe(const QString& location, std::function<void(OpenTarget::Kind)> done);

    // What the probe makes of a local path, read at once on the calling thread.
    static OpenTarget::Kind probeFile(const QString& path);

private:
    QNetworkAccessManager* m_network;
    std::unique_ptr<QThreadPool> m_files;
};
