#include "lists/filesecretstore.h"

#include "base/programfolder.h"
#include "lists/privatefile.h"

#include <QFile>
#include <QJsonDocument>

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

QJsonObject FileSecretStore::load() const
{
    const auto bytes = readWholeFile(m_path);
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

bool FileSecretStore::save(const QJsonObject& secrets) const
{
    if (secrets.isEmpty())
        return !QFile::exists(m_path) || QFile::remove(m_path);
    return writePrivateFile(m_path, QJsonDocument(secrets).toJson(QJsonDocument::Compact));
}

SecretStore::Read FileSecretStore::read(const QString& key)
{
    const QJsonValue value = load().value(key);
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
    if (!secrets.contains(key))
        return Outcome::Missing;
    secrets.remove(key);
    return save(secrets) ? Outcome::Done : Outcome::Unavailable;
}
