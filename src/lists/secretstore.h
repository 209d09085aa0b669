#pragma once

#include <QString>

// Where passwords, and addresses that carry one, are kept: the desktop's secret store,
// or a file of the user's own where none answers. Calls return when done.
class SecretStore
{
public:
    enum class Outcome
    {
        Done,
        // Nothing is stored under the key.
        Missing,
        // The store did not answer (no Secret Service or KWallet in the session,
        // the user refused, it is locked).
        Unavailable,
    };

    struct Read
    {
        Outcome outcome = Outcome::Missing;
        QString value;
    };

    virtual ~SecretStore() = default;
    virtual Read read(const QString& key) = 0;
    virtual Outcome write(const QString& key, const QString& value) = 0;
    // Missing when there was nothing to remove.
    virtual Outcome remove(const QString& key) = 0;
};
