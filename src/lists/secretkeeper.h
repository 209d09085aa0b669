#pragma once

#include "lists/secretstore.h"

#include <QString>

#include <functional>
#include <memory>

// Keeps secrets in the desktop's store, and where that does not answer, in the
// user's own file, telling the user once. A secret is read from whichever holds it
// and removed from both, so none is left behind after its list goes.
class SecretKeeper final : public SecretStore
{
public:
    // `desktop` may be null (no secret store at all); `notice` receives the one
    // message about the fallback.
    SecretKeeper(std::unique_ptr<SecretStore> desktop, std::unique_ptr<SecretStore> file,
                 std::function<void(const QString&)> notice);
    ~SecretKeeper() override;

    Read read(const QString& key) override;
    void readAsync(const QString& key, std::function<void(const Read&)> done) override;
    Outcome write(const QString& key, const QString& value) override;
    Outcome remove(const QString& key) override;

    // Whether the desktop's store has failed to answer in this run.
    bool usingFile() const { return m_desktopFailed; }

private:
    void desktopFailed();
    // The desktop's answer, or the file's where the desktop holds nothing.
    Read orFromFile(const QString& key, const Read& desktop);

    std::unique_ptr<SecretStore> m_desktop;
    std::unique_ptr<SecretStore> m_file;
    std::function<void(const QString&)> m_notice;
    bool m_desktopFailed = false;
};
