#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zavrek::server {

// The folder of last good copies of lists and guides. Provider lists carry the
// user's credentials in every stream address: the folder is the user's alone
// (0700) and so is every file in it (0600), and each file is replaced in one step,
// never half written. An empty folder name keeps nothing.
class ListCache
{
public:
    // What is known of a copy besides its bytes.
    struct Meta
    {
        // A hash of the address the copy came from: a list whose address changed
        // does not take the old address's copy.
        QByteArray source;
        QByteArray etag;
        QByteArray lastModified;
        QDateTime fetched;
    };

    explicit ListCache(QString folder);

    bool isEnabled() const { return !m_folder.isEmpty(); }
    // Makes the folder (and tightens its mode); false with the reason in `error`.
    bool prepare(QString* error) const;

    QString listFile(const QString& listId) const;
    QString guideFile(const QString& address) const;

    static QByteArray sourceKey(const QString& address);
    // The copy's metadata; `ok` false when there is none or it is not for `address`.
    Meta readMeta(const QString& copy, const QString& address, bool* ok) const;
    bool writeMeta(const QString& copy, const Meta& meta) const;
    bool write(const QString& file, const QByteArray& bytes, QString* error) const;
    void remove(const QString& copy) const;

private:
    const QString m_folder;
};

} // namespace zavrek::server
