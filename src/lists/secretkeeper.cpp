/*
 * Sends secret calls to the desktop store while it answers and to the file store otherwise. The
 * desktop's absence, or its first failure, sets m_desktopFailed for the rest of the run. From then
 * on calls go straight to the file, and the notice is sent only once.
 */
#include "lists/secretkeeper.h"

SecretKeeper::SecretKeeper(std::unique_ptr<SecretStore> desktop, std::unique_ptr<SecretStore> file,
                           std::function<void(const QString&)> notice)
    : m_desktop(std::move(desktop)), m_file(std::move(file)), m_notice(std::move(notice))
{
}

SecretKeeper::~SecretKeeper() = default;

void SecretKeeper::desktopFailed()
{
    if (m_desktopFailed)
        return;
    m_desktopFailed = true;
    if (m_notice)
        m_notice(QStringLiteral("no secret store of the desktop answers; passwords are kept "
                                "in a file only you can read"));
}

SecretStore::Read SecretKeeper::orFromFile(const QString& key, const Read& desktop)
{
    // Missing from the desktop also asks the file, so a secret written there while the desktop was
    // down is still found; only Unavailable marks the desktop as failed.
    if (desktop.outcome == Outcome::Done)
        return desktop;
    if (desktop.outcome == Outcome::Unavailable)
        desktopFailed();
    return m_file->read(key);
}

SecretStore::Read SecretKeeper::read(const QString& key)
{
    if (m_desktop && !m_desktopFailed)
        return orFromFile(key, m_desktop->read(key));
    if (!m_desktop)
        desktopFailed();
    return m_file->read(key);
}

void SecretKeeper::readAsync(const QString& key, std::function<void(const Read&)> done)
{
    if (m_desktop && !m_desktopFailed) {
        // The desktop's store, and its answers with it, go with the keeper.
        m_desktop->readAsync(key, [this, key, done = std::move(done)](const Read& found) {
            done(orFromFile(key, found));
        });
        return;
    }
    done(read(key));
}

SecretStore::Outcome SecretKeeper::write(const QString& key, const QString& value)
{
    if (m_desktop && !m_desktopFailed) {
        // Any outcome but Done, Missing included, moves writes to the file for the rest of the
        // run.
        if (m_desktop->write(key, value) == Outcome::Done) {
            // An older copy in the file would outlive the list otherwise.
            m_file->remove(key);
            return Outcome::Done;
        }
        desktopFailed();
    } else if (!m_desktop) {
        desktopFailed();
    }
    return m_file->write(key, value);
}

SecretStore::Outcome SecretKeeper::remove(const QString& key)
{
    // The result is Done if either store removed the key, and Unavailable if the file store did
    // not answer, even after the desktop's Done; otherwise it is Missing. The file is always
    // asked.
    Outcome outcome = Outcome::Missing;
    if (m_desktop && !m_desktopFailed) {
        const Outcome desktop = m_desktop->remove(key);
        if (desktop == Outcome::Unavailable)
            desktopFailed();
        else if (desktop == Outcome::Done)
            outcome = Outcome::Done;
    }
    const Outcome file = m_file->remove(key);
    if (file == Outcome::Done)
        outcome = Outcome::Done;
    else if (file == Outcome::Unavailable)
        outcome = Outcome::Unavailable;
    return outcome;
}
