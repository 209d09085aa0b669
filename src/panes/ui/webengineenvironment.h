#pragma once

#include <QString>

class QWebEngineProfile;
class QObject;

namespace WebEngineEnvironment {
// Must run before the application object exists: engine switches that only take
// effect at start-up (sandbox, process model, media session).
void prepareProcess();

// The one profile every pane shares, kept under the program folder, with the
// status/title script installed. Created on first use, owned by `owner`.
QWebEngineProfile* sharedProfile(const QString& programFolder, QObject* owner);
} // namespace WebEngineEnvironment
