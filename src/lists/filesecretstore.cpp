/*
 * Keeps string secrets in one JSON object file: load parses it on first use and caches it, and
 * write and remove edit a copy of that cache and pass it to save, which rewrites the whole file or
 * deletes it when empty. The cache follows the file only after a successful save.
 */
#include "lists/filesecretstore.h"

#include "base/programfolder.h"
#include "lists/privatefile.h"

#include <QFile>
#include <QJsonDocument>

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

const QJsonObject& FileSecretStore::load()
{
    if (!m_secrets) {
        const auto bytes = readWholeFile(m_path);
        // An unreadable file, bad JSON or a non-object all read as empty.
        m_secrets = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    }
    return *m_secrets;
}

bool FileSecretStore::save(const QJsonObject& secrets)
{
    // Nothing left deletes the file; an already missing file counts as saved.
    const bool saved =
        secrets.isEmpty()
            ? !QFile::exists(m_path) || QFile::remove(m_path)
            : writePrivateFile(m_path, QJsonDocument(secrets).toJson(QJsonDocument::Compact));
    // Kept only as the file now is: a failed write leaves the old content there.
    if (saved)
        m_secrets = secrets;
    return saved;
}

SecretStore::Read FileSecretStore::read(const QString& key)
{
    const QJsonValue value = load().value(key);
    // An absent key and a non-string value both read as Missing.
    if (!value.isString())
        return {Outcome::Missing, {}};
    return {Outcome::Done, value.toString()};
}

SecretStore::Outcome FileSecretStore::write(const QString& key, const QString& value)
{
    QJsonObject secrets = load();
    secrets.insert(key, value);
    return save(secrets) ? Outcome::Done : Outcome::Unavailable;
}

SecretStore::Outcome FileSecretStore::remove(const QString& key)
{
    QJsonObject secrets = load();
    // Removing an absent key touches no file.
    if (!secrets.contains(key))
        return Outcome::Missing;
    secrets.remove(key);
    return save(secrets) ? Outcome::Done : Outcome::Unavailable;
}
