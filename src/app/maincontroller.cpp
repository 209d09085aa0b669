/*
 * Drives the main window's load through MainView. Phase 1 reads a five-field settings record, puts
 * the skin pictures into their controls, stores the locale names and flags, runs the messenger
 * factory and shapes the window from its background picture. Phase 2 builds the frames, blanks the
 * panes and sends them to their first pages. Each address is one of the three bases given to the
 * constructor with a path appended. In phase 2 the first step that fails returns, and whatever it
 * already did stays.
 */
#include "app/maincontroller.h"

#include "app/mainview.h"
#include "base/browserpane.h"
#include "base/localeinfo.h"
#include "base/randomtoken.h"
#include "imaging/pixelbuffer.h"
#include "imaging/shaperegion.h"

#include <QImage>

namespace {
const QString kBlank = QStringLiteral("about:blank");
}

MainController::MainController(MainView& view, const ProgramFolder& folder, ServerBases bases)
    : m_view(view), m_folder(folder), m_settings(folder), m_region(std::make_unique<ShapeRegion>())
{
    m_state.bases = std::move(bases);
}

MainController::~MainController() = default;

QString MainController::contentUrl(const QString& pathAndQuery) const
{
    return m_state.bases.content + pathAndQuery;
}

QString MainController::tickerUrl(const QString& pathAndQuery) const
{
    return m_state.bases.ticker + pathAndQuery;
}

QString MainController::videoUrl(const QString& pathAndQuery) const
{
    return m_state.bases.video + pathAndQuery;
}

void MainController::load()
{
    // Phase 1: a step that fails is skipped.
    const QStringList fields = m_settings.readSettingsRecord(5);
    // QStringList::value gives an empty string past the end, so a record with fewer than five
    // fields yields an empty skin name rather than failing.
    m_state.skinName = fields.value(4);
    loadSkinPictures();
    m_state.language = userLocaleName(LocaleEnglishLanguage, m_locale);
    m_state.country = userLocaleName(LocaleEnglishCountry, m_locale);
    m_state.closing = false;
    m_state.recommendIdle = true;
    // When no factory was set, the messenger step is skipped.
    if (m_createMessenger)
        m_createMessenger();
    // A failed shaping runs once more; after a second failure the window keeps
    // the rectangular shape it has.
    if (!shapeWindow())
        shapeWindow();

    // Phase 2 runs only while the frames do not exist yet.
    if (m_view.framesExist())
        return;
    if (!createPanesAndNavigate())
        return;

    // Only the exact text "1" turns it on; any other value, or a missing field, gives "0".
    m_state.showNowPlaying =
        fields.value(2) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    const QString band = fields.value(3);
    // A field 3 of "1" sets the band and "2" clears it; any other value leaves the window's band
    // as it was.
    if (band == QLatin1String("1"))
        m_view.setAlwaysOnTop(true);
    else if (band == QLatin1String("2"))
        m_view.setAlwaysOnTop(false);
}

void MainController::loadSkinPictures()
{
    const struct
    {
        SkinPicture which;
        const char* file;
    } pictures[] = {
        {SkinPicture::Background, "back.gif"},      {SkinPicture::Minimize, "minimize.gif"},
        {SkinPicture::Close, "close.gif"},          {SkinPicture::Info, "info.gif"},
        {SkinPicture::ColorLeft, "color_left.gif"}, {SkinPicture::ColorRight, "color_right.gif"},
    };
    for (const auto& p : pictures) {
        const QImage image(m_folder.skinFilePath(m_state.skinFolder(), QLatin1String(p.file)));
        // A file that is missing or cannot be read gives a null image, and that control keeps its
        // previous picture.
        if (!image.isNull())
            m_view.setSkinPicture(p.which, image);
    }
}

bool MainController::shapeWindow()
{
    ShapeableWindow* target = m_view.shapeTarget();
    if (!target)
        return false;
    PixelBuffer dib;
    // The region is built from whatever background the view holds, so a failed back.gif load
    // leaves the earlier picture or a null one.
    dib.createFromPicture(m_view.backgroundPicture());
    m_region->create(dib, 0);
    m_region->setApplied(target, true);
    return true;
}

bool MainController::createPanesAndNavigate()
{
    // From here on the first step that fails ends the load; what is done stays.
    const auto frames = frameTable(m_view.scrollBarWidth(), m_view.scrollBarHeight());
    for (const FrameSpec& spec : frames) {
        if (!m_view.createFrame(spec))
            return false;
        // The ticker frame gets its 20-pixel height right after it is created, before the next
        // frame is made.
        if (spec.id == FrameId::Ticker && !m_view.setFrameHeight(spec.id, 20))
            return false;
    }

    // The ticker is not blanked; it goes straight to its own page below.
    const PaneId blanked[] = {PaneId::Banner, PaneId::Menu,   PaneId::Centre,
                              PaneId::News,   PaneId::Player, PaneId::Recommend};
    for (PaneId id : blanked) {
        BrowserPane* p = m_view.pane(id);
        if (!p)
            return false;
        p->navigate(kBlank);
    }

    BrowserPane* menu = m_view.pane(PaneId::Menu);
    BrowserPane* centre = m_view.pane(PaneId::Centre);
    BrowserPane* ticker = m_view.pane(PaneId::Ticker);
    BrowserPane* news = m_view.pane(PaneId::News);
    if (!menu || !centre || !ticker || !news)
        return false;

    menu->navigate(contentUrl(m_state.languageFolder() + QLatin1String("menu4.asp")));

    // One token serves both the centre request and the ticker request.
    const QString token = QString::number(randomToken());
    centre->setVisible(true);
    if (!m_view.setFrameVisible(FrameId::Centre, true))
        return false;
    centre->navigate(contentUrl(QStringLiteral("/reklamgoster_orta_v35.asp?a=") + token));

    ticker->navigate(tickerUrl(QStringLiteral("/zavrek/altyazi_oku.asp?a=") + token));

    // Only the news pane goes through navigate2.
    news->navigate2(contentUrl(m_state.languageFolder() + QLatin1String("duyuru_oku.asp")));
    return true;
}
