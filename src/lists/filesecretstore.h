#pragma once

#include "lists/secretstore.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The secrets in one JSON file readable by the user alone, for sessions without a
// secret store. The program alone writes the file: it is read once, and written again
// whole at each change.
class FileSecretStore final : public SecretStore
{
public:
    explicit FileSecretStore(QString path);

    Read read(const QString& key) override;
    Outcome write(const QString& key, const QString& value) override;
    Outcome remove(const QString& key) override;

    const QString& path() const { return m_path; }

private:
    const QJsonObject& load();
    bool save(const QJsonObject& secrets);

    QString m_path;
    // What the file holds, once read.
    std::optional<QJsonObject> m_secrets;
};
