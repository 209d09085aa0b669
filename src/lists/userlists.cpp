/*
 * Holds the user's channel lists in order and converts them to and from a JSON document. Ids are
 * 'u' plus a number that only grows, and nextId is saved in the JSON so that removed ids stay
 * unused after a reload. Secrets stay out of the JSON: a provider's password is never written, and
 * an address carrying credentials is written empty with only a secret flag. secretOf and
 * applySecret move those values to and from the secret store. fromJson skips malformed entries,
 * and m_confOff records which conf-file lists the user turned off.
 */
#include "lists/userlists.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {
// Names written to the JSON kind field. The final return only covers values outside the enum.
const char* kindName(UserList::Kind kind)
{
    switch (kind) {
    case UserList::Kind::Address:
        return "address";
    case UserList::Kind::File:
        return "file";
    case UserList::Kind::Provider:
        return "provider";
    }
    return "address";
}

// Reverses kindName by trying each kind. An unknown or missing name gives nullopt, which makes
// fromJson skip the entry.
std::optional<UserList::Kind> kindFromName(const QString& name)
{
    for (auto kind : {UserList::Kind::Address, UserList::Kind::File, UserList::Kind::Provider})
        if (name == QLatin1String(kindName(kind)))
            return kind;
    return std::nullopt;
}

bool isValidId(const QString& id)
{
    // Matches 1 to 12 lowercase ASCII letters or digits: 'u12' passes, while 'U12' and 'u-1' fail.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,12}$"));
    return pattern.match(id).hasMatch();
}
} // namespace

const UserList* UserLists::find(const QString& id) const
{
    // Returns a pointer into m_lists, valid only until m_lists is next changed.
    for (const UserList& list : m_lists)
        if (list.id == id)
            return &list;
    return nullptr;
}

QString UserLists::add(UserList list)
{
    // "u" and a number no list of this file has had since it was made: a removed
    // list's id never comes back for another list, whose channels would otherwise
    // inherit the favourites of the old one.
    int next = 1;
    // Example: with lists u1 and u4 and m_nextId 7, the scan gives 5 and m_nextId raises it to 7.
    // The new id is u7, and m_nextId becomes 8. Ids not starting with 'u' are ignored by the scan.
    for (const UserList& l : std::as_const(m_lists))
        if (l.id.startsWith(QLatin1Char('u')))
            next = std::max(next, l.id.mid(1).toInt() + 1);
    next = std::max(next, m_nextId);
    list.id = QStringLiteral("u%1").arg(next);
    m_nextId = next + 1;
    list.name = list.name.trimmed();
    if (list.name.isEmpty())
        list.name = nameFor(list);
    // Lists added here are always the user's own, whatever the caller set.
    list.fromConf = false;
    m_lists.append(list);
    return list.id;
}

bool UserLists::remove(const QString& id)
{
    // Removes the first list with this id and returns false when there is none. m_nextId is left
    // alone, so the id is not reused.
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        if (m_lists[i].id == id) {
            m_lists.removeAt(i);
            return true;
        }
    }
    return false;
}

bool UserLists::move(const QString& id, int delta)
{
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        if (m_lists[i].id != id)
            continue;
        // The target index is clamped to the ends. Moving the first list by -1 returns false, and
        // moving index 0 by 5 among three lists puts it last.
        const qsizetype to = std::clamp<qsizetype>(i + delta, 0, m_lists.size() - 1);
        if (to == i)
            return false;
        m_lists.move(i, to);
        return true;
    }
    return false;
}

bool UserLists::setEnabled(const QString& id, bool enabled)
{
    for (UserList& list : m_lists) {
        // Returns true only when the flag actually changes, so setting the same state again
        // reports no change.
        if (list.id == id && list.enabled != enabled) {
            list.enabled = enabled;
            return true;
        }
    }
    return false;
}

bool UserLists::rename(const QString& id, const QString& name)
{
    for (UserList& list : m_lists) {
        if (list.id != id)
            continue;
        const QString trimmed = name.trimmed();
        // A blank name brings back the derived name from nameFor.
        list.name = trimmed.isEmpty() ? nameFor(list) : trimmed;
        return true;
    }
    return false;
}

void UserLists::applySecret(const QString& id, const QString& secret)
{
    for (UserList& list : m_lists) {
        if (list.id != id)
            continue;
        // The secret read from the store is the password for a provider, and otherwise the whole
        // address, mirroring secretOf.
        if (list.kind == UserList::Kind::Provider)
            list.password = secret;
        else
            list.location = secret;
    }
}

void UserLists::setConfListEnabled(const QString& id, bool enabled)
{
    // Removing first keeps each id in m_confOff at most once. Enabling leaves the id absent.
    m_confOff.removeAll(id);
    if (!enabled)
        m_confOff.append(id);
}

QByteArray UserLists::toJson() const
{
    QJsonArray entries;
    for (const UserList& list : m_lists) {
        QJsonObject o;
        o[QStringLiteral("id")] = list.id;
        o[QStringLiteral("name")] = list.name;
        o[QStringLiteral("kind")] = QLatin1String(kindName(list.kind));
        // An address with a secret in it is the secret; the file keeps only that
        // there is one.
        const bool secretAddress = list.kind != UserList::Kind::Provider && needsSecret(list);
        o[QStringLiteral("location")] = secretAddress ? QString() : list.location;
        // True for every provider and for each address that carries credentials. The user key is
        // written only when non-empty.
        o[QStringLiteral("secret")] = needsSecret(list);
        if (!list.user.isEmpty())
            o[QStringLiteral("user")] = list.user;
        o[QStringLiteral("guides")] = QJsonArray::fromStringList(list.guides);
        o[QStringLiteral("enabled")] = list.enabled;
        entries.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("lists")] = entries;
    root[QStringLiteral("nextId")] = m_nextId;
    root[QStringLiteral("confListsOff")] = QJsonArray::fromStringList(m_confOff);
    return QJsonDocument(root).toJson();
}

std::optional<UserLists> UserLists::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    UserLists result;
    // A missing or non-positive nextId becomes 1. add still scans the ids present.
    result.m_nextId = std::max(1, doc[QStringLiteral("nextId")].toInt(1));
    for (const QJsonValue& id : doc[QStringLiteral("confListsOff")].toArray())
        if (isValidId(id.toString()))
            result.m_confOff.append(id.toString());
    for (const QJsonValue& value : doc[QStringLiteral("lists")].toArray()) {
        const QJsonObject o = value.toObject();
        UserList list;
        list.id = o[QStringLiteral("id")].toString();
        const auto kind = kindFromName(o[QStringLiteral("kind")].toString());
        // Entries with an invalid id or unknown kind are skipped, and on a duplicate id the first
        // entry wins.
        if (!isValidId(list.id) || !kind || result.find(list.id))
            continue;
        list.kind = *kind;
        list.name = o[QStringLiteral("name")].toString();
        list.location = o[QStringLiteral("location")].toString();
        list.user = o[QStringLiteral("user")].toString();
        for (const QJsonValue& guide : o[QStringLiteral("guides")].toArray())
            if (!guide.toString().isEmpty())
                list.guides.append(guide.toString());
        // An entry without an enabled field counts as on.
        list.enabled = o[QStringLiteral("enabled")].toBool(true);
        const bool secret = o[QStringLiteral("secret")].toBool();
        // An address or file list must say where it comes from unless the secret
        // store holds it.
        if (list.location.isEmpty() && !(secret && list.kind == UserList::Kind::Address))
            continue;
        if (list.name.isEmpty())
            list.name = nameFor(list);
        result.m_lists.append(list);
    }
    return result;
}

bool UserLists::isAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool UserLists::carriesSecret(const QString& address)
{
    const QUrl url(address.trimmed());
    if (!url.userInfo().isEmpty())
        return true;
    static const QStringList secretKeys = {
        QStringLiteral("password"), QStringLiteral("pass"), QStringLiteral("pwd"),
        QStringLiteral("username"), QStringLiteral("user"), QStringLiteral("token"),
        QStringLiteral("key"),      QStringLiteral("auth"),
    };
    const auto items = QUrlQuery(url).queryItems();
    for (const auto& [key, value] : items)
        if (secretKeys.contains(key.toLower()) && !value.isEmpty())
            return true;
    static const QRegularExpression credentialPath(
        QStringLiteral("^/(live|movie|series)/[^/]+/[^/]+/"),
        QRegularExpression::CaseInsensitiveOption);
    return credentialPath.match(url.path()).hasMatch();
}

bool UserLists::needsSecret(const UserList& list)
{
    if (list.kind == UserList::Kind::Provider)
        return true;
    return list.kind == UserList::Kind::Address && carriesSecret(list.location);
}

QString UserLists::secretOf(const UserList& list)
{
    return list.kind == UserList::Kind::Provider ? list.password : list.location;
}

QString UserLists::nameFor(const UserList& list)
{
    // Files are named by their file name without the last suffix: 'a.b.m3u' gives 'a.b'. Addresses
    // are named by their host, or by the trimmed location when no host can be parsed.
    if (list.kind == UserList::Kind::File)
        return QFileInfo(list.location).completeBaseName();
    const QString host = QUrl(list.location.trimmed()).host();
    return host.isEmpty() ? list.location.trimmed() : host;
}
