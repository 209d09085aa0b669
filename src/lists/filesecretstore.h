#pragma once

#include "lists/secretstore.h"

#include <QJsonObject>
#include <QString>

// The secrets in one JSON file readable by the user alone, for sessions without a
// secret store.
class FileSecretStore final : public SecretStore
{
public:
    explicit FileSecretStore(QString path);

    Read read(const QString& key) override;
    Outcome write(const QString& key, const QString& value) override;
    Outcome remove(const QString& key) override;

    const QString& path() const { return m_path; }

private:
    QJsonObject load() const;
    bool save(const QJsonObject& secrets) const;

    QString m_path;
};
