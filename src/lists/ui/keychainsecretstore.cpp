/*
 * Implements SecretStore on QtKeychain. Each call starts a read, write or delete job for the
 * service name, and startJob() turns the job's report, or a timeout, into one Read. The blocking
 * calls wait in a local event loop, while readAsync() ties its answer to m_answers. Before any
 * job, reachable() checks the session bus once for a secret service and answers Unavailable when
 * none is there.
 */
#include "lists/ui/keychainsecretstore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

#include <qt6keychain/keychain.h>

namespace {
// How long a job may go without reporting before it counts as Unavailable, for blocking and async
// calls alike.
constexpr int answerMs = 5000;

SecretStore::Outcome outcomeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Outcome::Done;
    case QKeychain::EntryNotFound:
        return SecretStore::Outcome::Missing;
    default:
        // Every other error means the store did not answer, not that the key is absent.
        return SecretStore::Outcome::Unavailable;
    }
}

// Starts the job and hands `done` its outcome and text, read while it reports (it
// deletes itself afterwards), or Unavailable when it does not answer in time; once,
// and only while `context` lives.
void startJob(QKeychain::Job* job, QObject* context,
              std::function<void(const SecretStore::Read&)> done)
{
    job->setAutoDelete(true);
    // No insecure fallback: a failing desktop store gives an error, and the caller decides where
    // else to keep the secret.
    job->setInsecureFallback(false);
    // Shared by the finished handler and the timer, so whichever comes first answers and the later
    // one is ignored.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](const SecretStore::Read& read) {
        if (!std::exchange(*answered, true))
            done(read);
    };
    // Both connections use `context`, so nothing is delivered once it is destroyed.
    QObject::connect(job, &QKeychain::Job::finished, context, [answer](QKeychain::Job* finished) {
        SecretStore::Read read{outcomeOf(finished->error()), {}};
        if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            read.value = reading->textData();
        answer(read);
    });
    QTimer::singleShot(answerMs, context, [answer] {
        answer({SecretStore::Outcome::Unavailable, {}});
    });
    job->start();
}

// Runs the job to its end.
SecretStore::Read runJob(QKeychain::Job* job)
{
    QEventLoop loop;
    std::optional<SecretStore::Read> answer;
    // The loop is the context, so a job that reports after runJob returned reaches neither the
    // captured `answer` nor the loop.
    startJob(job, &loop, [&](const SecretStore::Read& read) {
        answer = read;
        loop.quit();
    });
    // A job that already answered during start() needs no waiting. Otherwise user input is held
    // back meanwhile, so the window cannot act in between.
    if (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Falls back to Unavailable should the loop end without an answer.
    return answer.value_or(SecretStore::Read{SecretStore::Outcome::Unavailable, {}});
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

bool KeychainSecretStore::storeOnTheBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // No session bus, or no bus interface, counts as no store.
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    const QStringList stores = {QStringLiteral("org.freedesktop.secrets"),
                                QStringLiteral("org.kde.kwalletd6"),
                                QStringLiteral("org.kde.kwalletd5")};
    // A store counts whether it is running now or can be started on demand; the first of the three
    // names found answers true.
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
    // Checked once and kept for the store's life, so a service that starts later in the session
    // goes unnoticed.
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

void KeychainSecretStore::readAsync(const QString& key, std::function<void(const Read&)> done)
{
    if (!reachable()) {
        done({Outcome::Unavailable, {}});
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    startJob(job, &m_answers, std::move(done));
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
