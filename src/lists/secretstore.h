#pragma once

#include <QString>

#include <functional>

// Where passwords, and addresses that carry one, are kept: the desktop's secret store,
// or a file of the user's own where none answers. Calls return when done, but for
// readAsync.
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
    // Hands `done` what read() would answer, without waiting for the desktop: at once
    // where the store has the answer at hand, later, from the event loop, where it has
    // to ask. `done` is dropped with the store.
    virtual void readAsync(const QString& key, std::function<void(const Read&)> done)
    {
        done(read(key));
    }
    virtual Outcome write(const QString& key, const QString& value) = 0;
    // Missing when there was nothing to remove.
    virtual Outcome remove(const QString& key) = 0;
};
