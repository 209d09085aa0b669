#pragma once

#include <QString>

class QWebEngineProfile;
class QObject;

namespace WebEngineEnvironment {
// The script world that watches the titles: isolated from the pages' scripts.
constexpr quint32 TitleWorld = 11;
// The per-run prefix of title reports (see titlescript.js).
const QString& titlePrefix();

// Must run before the application object exists: engine switches that only take
// effect at start-up (sandbox, process model, media session).
void prepareProcess();

// The one profile every pane shares, kept under the program folder, with the
// status/title script installed. Created on first use, owned by `owner`.
QWebEngineProfile* sharedProfile(const QString& programFolder, QObject* owner);
} // namespace WebEngineEnvironment
