#pragma once

#include "panes/renderpath.h"

#include <QString>

class QNetworkCookie;
class QWebEngineProfile;
class QObject;
class QUrl;

namespace WebEngineEnvironment {
// The script world that watches the titles: isolated from the pages' scripts.
constexpr quint32 TitleWorld = 11;
// The per-run prefix of title reports (see titlescript.js).
const QString& titlePrefix();

// A prefix that only the program and the scripts it gives it to know: 128 random
// bits between two control characters, with a tag that keeps channels apart. Pages
// cannot write it, so console messages that carry it come from our scripts.
QString makeSecretPrefix(const QString& tag);
// The prefix put into a script's source in place of `placeholder`, as a
// JavaScript string literal's content.
QString withSecretPrefix(QString source, const QString& placeholder, const QString& prefix);

// Must run before the application object exists: engine switches that only take
// effect at start-up (sandbox, process model, media session).
void prepareProcess();

// Sets the engine and Qt Quick up for the rendering path. Runs after the application
// object exists (the OpenGL probe needs it) and before the first profile or view:
// both read these switches once, when the first of them is made.
void useRenderPath(RenderPath::Kind kind);

// The one profile every pane shares, kept under the program folder, with the
// status/title script installed. Created on first use, owned by `owner`.
QWebEngineProfile* sharedProfile(const QString& programFolder, QObject* owner);

// Puts `cookie` into the profile's store for `origin` and returns once the store has
// it (or after a short bound), so that the first page loaded after this carries it.
// The program's own server admits only requests that carry its per-run key.
void addCookie(QWebEngineProfile* profile, const QUrl& origin, const QNetworkCookie& cookie);
} // namespace WebEngineEnvironment
