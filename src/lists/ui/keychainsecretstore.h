#pragma once

#include "lists/secretstore.h"

#include <QObject>
#include <QString>

#include <optional>

// The desktop's secret store (Secret Service or KWallet) through Qt Keychain. Each call
// but readAsync waits for its answer, at most a few seconds: a store that does not
// answer in that time counts as none.
class KeychainSecretStore final : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("zavrek"));

    Read read(const QString& key) override;
    void readAsync(const QString& key, std::function<void(const Read&)> done) override;
    Outcome write(const QString& key, const QString& value) override;
    Outcome remove(const QString& key) override;

    // Whether the session bus has, or can start, a Secret Service or KWallet. Without
    // one Qt Keychain would only wait for its time-out, at every start.
    static bool storeOnTheBus();

private:
    bool reachable();

    QString m_service;
    std::optional<bool> m_reachable;
    // Where readAsync's answers are received: none arrives once the store is gone.
    QObject m_answers;
};
