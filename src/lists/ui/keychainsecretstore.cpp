#include "lists/ui/keychainsecretstore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <optional>

#include <qt6keychain/keychain.h>

namespace {
constexpr int answerMs = 5000;

SecretStore::Outcome outcomeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Outcome::Done;
    case QKeychain::EntryNotFound:
        return SecretStore::Outcome::Missing;
    default:
        return SecretStore::Outcome::Unavailable;
    }
}

// Runs the job to its end and returns its outcome and text, read while it reports
// (it deletes itself afterwards); Unavailable when it did not answer in time.
SecretStore::Read runJob(QKeychain::Job* job)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    std::optional<SecretStore::Read> answer;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        SecretStore::Read read{outcomeOf(done->error()), {}};
        if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            read.value = reading->textData();
        answer = read;
        loop.quit();
    });
    QTimer::singleShot(answerMs, &loop, &QEventLoop::quit);
    job->start();
    if (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer.value_or(SecretStore::Read{SecretStore::Outcome::Unavailable, {}});
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

bool KeychainSecretStore::storeOnTheBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    const QStringList stores = {QStringLiteral("org.freedesktop.secrets"),
                                QStringLiteral("org.kde.kwalletd6"),
                                QStringLiteral("org.kde.kwalletd5")};
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    for (const QString& store : stores) {
        if (names->isServiceRegistered(store).value())
            return true;
        if (activatable.isValid() && activatable.value().contains(store))
            return true;
    }
    return false;
}

bool KeychainSecretStore::reachable()
{
    if (!m_reachable)
        m_reachable = storeOnTheBus();
    return *m_reachable;
}

SecretStore::Read KeychainSecretStore::read(const QString& key)
{
    if (!reachable())
        return {Outcome::Unavailable, {}};
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    return runJob(job);
}

SecretStore::Outcome KeychainSecretStore::write(const QString& key, const QString& value)
{
    if (!reachable())
        return Outcome::Unavailable;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    return runJob(job).outcome;
}

SecretStore::Outcome KeychainSecretStore::remove(const QString& key)
{
    if (!reachable())
        return Outcome::Unavailable;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return runJob(job).outcome;
}
