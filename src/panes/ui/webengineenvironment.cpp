#include "panes/ui/webengineenvironment.h"

#include "panes/ui/mediascript.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkCookie>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <unistd.h>

static void initPaneResources()
{
    // The resources live in a static library: nothing else would pull them in.
    Q_INIT_RESOURCE(panes);
}

namespace {
QWebEngineProfile* g_profile = nullptr;

QString resourceText(const QString& path)
{
    initPaneResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString WebEngineEnvironment::makeSecretPrefix(const QString& tag)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString hex;
    for (quint32 w : words)
        hex += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return QChar(0x0002) + tag + hex + QChar(0x0002);
}

QString WebEngineEnvironment::withSecretPrefix(QString source, const QString& placeholder,
                                               const QString& prefix)
{
    // The prefix holds only letters, digits and two control characters, written
    // here as JavaScript escapes.
    QString escaped = prefix;
    escaped.replace(QChar(0x0002), QStringLiteral("\\u0002"));
    return source.replace(placeholder, escaped);
}

const QString& WebEngineEnvironment::titlePrefix()
{
    static const QString prefix = makeSecretPrefix(QStringLiteral("zt"));
    return prefix;
}

void WebEngineEnvironment::prepareProcess()
{
    // Chromium's sandbox cannot run as root; for any other user it stays on.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // One renderer per site keeps eight panes close to the memory of one; the
    // engine's own media-session publication would compete with the program's
    // now-playing line; pages start their streams without a click.
    flags += " --process-per-site"
             " --disable-features=MediaSessionService,HardwareMediaKeyHandling"
             " --autoplay-policy=no-user-gesture-required"
             " --disable-background-networking --disable-component-update";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void WebEngineEnvironment::useRenderPath(RenderPath::Kind kind)
{
    if (kind != RenderPath::Kind::Software)
        return;
    // Chromium composites its frames in software and hands the panes images; Qt
    // Quick, which shows them, draws with the raster engine, so a pane's frame
    // updates its own rectangle of the window instead of recomposing all of it
    // through a software OpenGL rasteriser. A setting the user made by hand stays.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

QWebEngineProfile* WebEngineEnvironment::sharedProfile(const QString& programFolder, QObject* owner)
{
    if (g_profile)
        return g_profile;
    g_profile = new QWebEngineProfile(QStringLiteral("zavrek"), owner);
    QObject::connect(g_profile, &QObject::destroyed, [] { g_profile = nullptr; });
    g_profile->setPersistentStoragePath(programFolder + QLatin1String("/webengine"));
    g_profile->setCachePath(programFolder + QLatin1String("/webengine/cache"));
    g_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);

    QWebEngineSettings* settings = g_profile->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    // A page that cannot be loaded leaves the pane blank in the skin's dark, not
    // the engine's white error page; the program shows its own offline page.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    // The status hooks must sit where the page's scripts assign window.status.
    QWebEngineScript status;
    status.setName(QStringLiteral("zavrek-pane-hooks"));
    status.setSourceCode(resourceText(QStringLiteral(":/panes/panescript.js")));
    status.setInjectionPoint(QWebEngineScript::DocumentCreation);
    status.setWorldId(QWebEngineScript::MainWorld);
    status.setRunsOnSubFrames(true);
    g_profile->scripts()->insert(status);

    // The title is watched from a world of its own, in the top document only.
    QWebEngineScript title;
    title.setName(QStringLiteral("zavrek-title-watch"));
    title.setSourceCode(withSecretPrefix(resourceText(QStringLiteral(":/panes/titlescript.js")),
                                         QStringLiteral("@TITLE_PREFIX@"), titlePrefix()));
    title.setInjectionPoint(QWebEngineScript::DocumentCreation);
    title.setWorldId(TitleWorld);
    title.setRunsOnSubFrames(false);
    g_profile->scripts()->insert(title);
    MediaScript::install(g_profile);
    return g_profile;
}

void WebEngineEnvironment::addCookie(QWebEngineProfile* profile, const QUrl& origin,
                                     const QNetworkCookie& cookie)
{
    if (!profile || cookie.name().isEmpty())
        return;
    QWebEngineCookieStore* store = profile->cookieStore();
    // The store hands the cookie to the engine's network side on its own; a page
    // asked for before that would go without it. Its own report says it is there.
    QEventLoop loop;
    const auto added = QObject::connect(
        store, &QWebEngineCookieStore::cookieAdded, &loop, [&](const QNetworkCookie& got) {
            if (got.name() == cookie.name() && got.value() == cookie.value())
                loop.quit();
        });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    store->setCookie(cookie, origin);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(added);
}
