#pragma once

#include "lists/secretstore.h"

#include <QString>

// The desktop's secret store (Secret Service or KWallet) through Qt Keychain. Each call
// waits for its answer, at most a few seconds: a store that does not answer in that
// time counts as none.
class KeychainSecretStore final : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("zavrek"));

    Read read(const QString& key) override;
    Outcome write(const QString& key, const QString& value) override;
    Outcome remove(const QString& key) override;

private:
    QString m_service;
};
