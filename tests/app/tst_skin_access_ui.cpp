// The skinned window for a user without a mouse and for a screen reader: every
// skin control has a name and a role in the user's language, Tab walks the skin in
// reading order, F6 jumps between regions, Space and Enter press the skin's own
// buttons (Space is not taken by the play key there), the now-playing line and the
// ticker are announced once per message, and the options dialog wears the theme.
#include "app/themelook.h"
#include "app/ui/colourpanel.h"
#include "app/ui/focusring.h"
#include "app/ui/mainwindow.h"
#include "app/ui/picturebutton.h"
#include "app/ui/skinkeyboard.h"
#include "app/ui/zavrekapp.h"
#include "base/programfolder.h"
#include "base/quotedrecord.h"
#include "base/settingsfiles.h"
#include "news/ui/lazypopuphost.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "popups/popup.h"
#include "popups/popuphost.h"
#include "popups/popupstack.h"
#include "popups/ui/popupsystem.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusInterface>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Every accessibility event the widgets send, as a reader would get them.
QList<QPair<QObject*, QAccessible::Event>>& heard()
{
    static QList<QPair<QObject*, QAccessible::Event>> events;
    return events;
}

void listen(QAccessibleEvent* event)
{
    heard().append({event->object(), event->type()});
}

int nameChanges(QObject* object)
{
    int n = 0;
    for (const auto& e : heard())
        n += e.first == object && e.second == QAccessible::NameChanged;
    return n;
}

} // namespace

class TestSkinAccessUi final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    LoopbackHttpServer m_server;
    std::unique_ptr<ZavrekApp> m_app;
    MainWindow* m_window = nullptr;

    QWidget* control(const QString& name) const { return m_window->findChild<QWidget*>(name); }

    QWidget* focus() const { return QApplication::focusWidget(); }

    bool focusIsIn(QWidget* outer) const
    {
        QWidget* f = focus();
        return f && (f == outer || outer->isAncestorOf(f));
    }

    QWidget* paneView(PaneId id) const { return m_window->webPane(id)->view(); }

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(listen);
        // The bridge turns on once it has found the accessibility bus.
        QVERIFY2(waitFor([] { return QAccessible::isActive(); }),
                 "accessibility is off: no event would be heard");
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.listen());
        ZavrekApp::Options options;
        options.home = m_home.path();
        options.cli.content = m_server.baseUrl();
        m_app = std::make_unique<ZavrekApp>(options);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        m_window = m_app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QAccessible::installUpdateHandler(nullptr);
    }

    // Before anything else: the window holds the focus (Space plays there, a
    // button would take it) and the first Tab reaches the first caption button.
    void theFirstTabReachesTheCaption()
    {
        QCOMPARE(focus(), static_cast<QWidget*>(m_window));
        QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(focus(), m_window->aboutButton());
    }

    void everySkinControlHasANameAndRole_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("turkish");
        QTest::addColumn<QString>("english");
        const auto add = [](const char* object, QAccessible::Role role, const char* turkish,
                            const char* english) {
            QTest::newRow(object) << QString::fromLatin1(object) << int(role)
                                  << QString::fromUtf8(turkish) << QString::fromUtf8(english);
        };
        add("aboutButton", QAccessible::Button, "Hakkında", "About");
        add("minimiseButton", QAccessible::Button, "Simge durumuna küçült", "Minimise");
        add("closeButton", QAccessible::Button, "Kapat", "Close");
        add("themeLeftArrow", QAccessible::Button, "Önceki renk teması", "Previous colour theme");
        add("themeRightArrow", QAccessible::Button, "Sonraki renk teması", "Next colour theme");
        // Read by the text they show, which stays Turkish for everyone.
        add("optionsButton", QAccessible::Button, "Seçenekler", "Seçenekler");
        add("fullScreenButton", QAccessible::Button, "Tam Ekran", "Tam Ekran");
        add("listsButton", QAccessible::Button, "Kanal Listeleri", "Kanal Listeleri");
        add("themeLabel", QAccessible::StaticText, "Renkler", "Renkler");
        add("newsIcon", QAccessible::Button, "Okunmamış yeni iletiler var",
            "Unread new announcements");
        add("tickerLabel", QAccessible::Link, "", "");
        add("nowPlayingLabel", QAccessible::StaticText,
            "Lütfen, menülerden izlemek istediğiniz içeriği seçiniz",
            "Lütfen, menülerden izlemek istediğiniz içeriği seçiniz");
        add("colourPanel", QAccessible::Grouping, "Renk ayarı", "Colour setting");
        add("hueSlider", QAccessible::ScrollBar, "Renk tonu", "Hue");
        add("saturationSlider", QAccessible::ScrollBar, "Doygunluk", "Saturation");
        add("colourPanelClose", QAccessible::Button, "Renk ayarını kapat",
            "Close the colour setting");
    }

    void everySkinControlHasANameAndRole()
    {
        QFETCH(QString, object);
        QFETCH(int, role);
        QFETCH(QString, turkish);
        QFETCH(QString, english);
        QWidget* widget = control(object);
        QVERIFY2(widget, qPrintable(object));
        for (const bool inTurkish : {true, false}) {
            m_app->keyboard()->nameControls(inTurkish);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face);
            QCOMPARE(int(face->role()), role);
            const QString name = face->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty() || object == QLatin1String("tickerLabel"), qPrintable(object));
            if (!turkish.isEmpty())
                QCOMPARE(name, inTurkish ? turkish : english);
            if (role == QAccessible::Button || role == QAccessible::Link) {
                QVERIFY(face->actionInterface());
                QVERIFY(face->actionInterface()->actionNames().contains(
                    QAccessibleActionInterface::pressAction()));
            }
        }
        m_app->keyboard()->nameControls(true);
    }

    void thePanesAreNamedRegions_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("turkish");
        QTest::newRow("menu") << int(PaneId::Menu) << "Kanal menüsü";
        QTest::newRow("player") << int(PaneId::Player) << "Oynatıcı";
        QTest::newRow("welcome") << int(PaneId::Centre) << "Karşılama";
    }

    void thePanesAreNamedRegions()
    {
        QFETCH(int, pane);
        QFETCH(QString, turkish);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(paneView(PaneId(pane)));
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), turkish);
    }

    // Tab and Shift+Tab walk the skin in reading order from the caption buttons
    // to the menu's page, skipping what is hidden (the full-screen button before
    // anything plays).
    void tabWalksTheSkinInReadingOrder()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->aboutButton()->setFocus(Qt::TabFocusReason);
        const QStringList expected{"aboutButton",    "minimiseButton",  "closeButton",
                                   "themeLeftArrow", "themeRightArrow", "optionsButton",
                                   "listsButton"};
        QStringList walked;
        for (int i = 0; i < expected.size(); ++i) {
            walked << focus()->objectName();
            QTest::keyClick(focus(), Qt::Key_Tab);
        }
        QCOMPARE(walked, expected);
        QVERIFY2(focusIsIn(paneView(PaneId::Menu)),
                 focus() ? qPrintable(focus()->parentWidget()->objectName()) : "nothing");

        // The ring shows where the keyboard is: around the menu's pane.
        FocusRing* ring = m_app->keyboard()->focusRing();
        QVERIFY(ring->target());
        QVERIFY(ring->target()->isAncestorOf(paneView(PaneId::Menu)));
        QVERIFY(ring->isVisible());

        m_window->optionsButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus(), Qt::Key_Backtab);
        QCOMPARE(focus(), m_window->themeRightArrow());
        QCOMPARE(ring->target(), m_window->themeRightArrow());
        // The ring leaves with the first mouse press.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, 300));
        QVERIFY(!ring->isVisible());
    }

    // The rest of the chain: the ticker's link (while its message has one), the
    // announcement icon, and the colour panel while it is open.
    void tabReachesTickerIconAndColourPanel()
    {
        m_window->setTickerMessage(QStringLiteral("Bağlantılı haber"), true);
        m_window->setTickerCaption(QStringLiteral("Bağlantılı haber"));
        m_window->newsIcon()->show();
        m_window->setColourPanelVisible(true);
        ColourPanel* panel = m_window->colourPanel();

        m_window->tickerLabel()->setFocus(Qt::TabFocusReason);
        QCOMPARE(focus(), m_window->tickerLabel());
        const QList<QWidget*> expected{m_window->newsIcon(), panel->hueSlider(),
                                       panel->saturationSlider(), panel->colourPanelClose()};
        for (QWidget* next : expected) {
            QTest::keyClick(focus(), Qt::Key_Tab);
            QCOMPARE(focus(), next);
        }
        // Enter on the close box closes the panel, as its click does.
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(!m_window->isColourPanelVisible());
        m_window->newsIcon()->hide();
        // A message without a link is read, not reached.
        m_window->setTickerMessage(QStringLiteral("Düz haber"), false);
        QCOMPARE(m_window->tickerLabel()->focusPolicy(), Qt::NoFocus);
    }

    void f6MovesBetweenRegions()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        SkinKeyboard* keys = m_app->keyboard();
        m_window->themeLeftArrow()->setFocus(Qt::TabFocusReason);
        QCOMPARE(keys->currentRegion(), SkinKeyboard::Region::Skin);

        // The welcome page stands for the player until something plays.
        QWidget* player = m_window->webPane(PaneId::Player)->isVisible() ? paneView(PaneId::Player)
                                                                         : paneView(PaneId::Centre);
        QTest::keyClick(focus(), Qt::Key_F6);
        QVERIFY(focusIsIn(paneView(PaneId::Menu)));
        QTest::keyClick(focus(), Qt::Key_F6);
        QVERIFY(focusIsIn(player));
        QTest::keyClick(focus(), Qt::Key_F6);
        QCOMPARE(focus(), m_window->aboutButton());
        QTest::keyClick(focus(), Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(focusIsIn(player));
        QCOMPARE(keys->currentRegion(), SkinKeyboard::Region::Player);
    }

    // Space and Enter press the focused skin button; Space is the play key
    // everywhere else, but not here. Shift with them opens the colour panel from a
    // theme arrow, as Shift + right click does.
    void keysPressTheSkinsButtons_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        QTest::newRow("about, Space")
            << "aboutButton" << int(Qt::Key_Space) << 0 << "banner shows the about page";
        QTest::newRow("next theme, Enter")
            << "themeRightArrow" << int(Qt::Key_Return) << 0 << "theme changes";
        QTest::newRow("previous theme, Space")
            << "themeLeftArrow" << int(Qt::Key_Space) << 0 << "theme changes";
        QTest::newRow("arrow, Shift+Enter") << "themeRightArrow" << int(Qt::Key_Return)
                                            << int(Qt::ShiftModifier) << "colour panel opens";
        QTest::newRow("options, Space")
            << "optionsButton" << int(Qt::Key_Space) << 0 << "options dialog opens";
    }

    void keysPressTheSkinsButtons()
    {
        QFETCH(QString, object);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->setColourPanelVisible(false);
        QWidget* button = control(object);
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(focus(), button);

        BrowserPane* banner = m_window->pane(PaneId::Banner);
        const QString theme = m_window->themeRightArrow()->toolTip();
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        if (effect == QLatin1String("banner shows the about page")) {
            QVERIFY(waitFor([&] { return banner->locationUrl().contains("hakkinda"); }));
        } else if (effect == QLatin1String("theme changes")) {
            QVERIFY(m_window->themeRightArrow()->toolTip() != theme);
        } else if (effect == QLatin1String("colour panel opens")) {
            QVERIFY(m_window->isColourPanelVisible());
            m_window->setColourPanelVisible(false);
        } else {
            OptionsDialog* dialog = m_app->optionsDialog()->dialog();
            QVERIFY(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // Esc closes it again: no mouse is needed on either side.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(waitFor([this] { return !m_app->optionsDialog()->dialog(); }));
        }
    }

    // The same button presses through a screen reader's action.
    void aReaderPressesAButton()
    {
        m_window->setColourPanelVisible(true);
        QAccessibleInterface* face =
            QAccessible::queryAccessibleInterface(m_window->colourPanel()->colourPanelClose());
        QVERIFY(face && face->actionInterface());
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!m_window->isColourPanelVisible());
    }

    // A reader hears a line once per new message: the ticker types its message
    // letter by letter, and repeating the same now-playing line is no news.
    void changesAreAnnouncedOncePerMessage()
    {
        QLabel* ticker = m_window->tickerLabel();
        QLabel* nowPlaying = m_window->nowPlayingLabel();
        heard().clear();
        const QString message = QStringLiteral("Yeni kanallar eklendi");
        m_window->setTickerMessage(message, false);
        for (int i = 0; i <= message.size(); ++i)
            m_window->setTickerCaption(message.left(i));
        QCOMPARE(nameChanges(ticker), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(ticker)->text(QAccessible::Name), message);

        m_window->setNowPlayingCaption(QStringLiteral("Haberler"));
        m_window->setNowPlayingCaption(QStringLiteral("Haberler"));
        QCOMPARE(nameChanges(nowPlaying), 1);
        m_window->setNowPlayingCaption(QStringLiteral("Spor"));
        QCOMPARE(nameChanges(nowPlaying), 2);
        QCOMPARE(QAccessible::queryAccessibleInterface(nowPlaying)->text(QAccessible::Name),
                 QStringLiteral("Spor"));
    }

    // Popups take no focus; from the main window F7 shows the newest announcement
    // again (popups turned on) and F8 closes the newest popup, as its close box does.
    void popupsOpenAndCloseWithKeys()
    {
        const QString folder = m_home.path();
        const ProgramFolder program(folder);
        const SettingsFiles settings(program);
        const QStringList fields = settings.readSettingsRecord(5);
        QVERIFY(settings.writeSettingsRecord(1, fields.value(1).toInt(), fields.value(2).toInt(),
                                             fields.value(3).toInt(), fields.value(4)));
        QVERIFY(writeFileAtomically(
            folder + QStringLiteral("/news.dat"),
            QuotedRecord::format({QStringLiteral("Yeni kanal: Belgesel")}).toUtf8()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->setFocus();
        LazyPopupHost* popups = m_app->popupHost();
        const auto shown = [popups] {
            return popups->loaded() ? popups->loaded()->host().popups().count() : 0;
        };
        QCOMPARE(shown(), 0);
        QTest::keyClick(m_window, Qt::Key_F7);
        QVERIFY(waitFor([&] { return shown() == 1; }));
        QCOMPARE(popups->loaded()->host().popups().item(1)->message(),
                 QStringLiteral("Yeni kanal: Belgesel"));
        QTest::keyClick(m_window, Qt::Key_F8);
        QVERIFY(waitFor([&] { return shown() == 0; }));
        QVERIFY(!popups->closeNewest());
    }

    // The options dialog opens in the theme's colours, not the system's grey, and
    // follows a change of theme while it is open.
    void theOptionsDialogWearsTheTheme()
    {
        m_app->optionsDialog()->open();
        OptionsDialog* dialog = m_app->optionsDialog()->dialog();
        QVERIFY(dialog);
        const auto windowColour = [dialog] { return dialog->palette().color(QPalette::Window); };
        QVERIFY2(windowColour().hslSaturationF() > 0.05, qPrintable(windowColour().name()));
        QVERIFY(ThemeLook::contrast(dialog->palette().color(QPalette::WindowText),
                                    windowColour()) >= ThemeLook::minimumContrast);
        QVERIFY(ThemeLook::contrast(dialog->saveButton()->palette().color(QPalette::ButtonText),
                                    dialog->saveButton()->palette().color(QPalette::Button)) >=
                ThemeLook::minimumContrast);

        const QColor before = windowColour();
        const QString buttonsBefore = m_window->optionsButton()->styleSheet();
        m_window->activateWindow();
        m_window->themeRightArrow()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window->themeRightArrow(), Qt::Key_Return);
        QVERIFY(m_app->optionsDialog()->dialog());
        QVERIFY2(windowColour() != before, qPrintable(before.name()));
        // The skin's text buttons take the new colours too.
        QVERIFY(m_window->optionsButton()->styleSheet() != buttonsBefore);
        m_app->optionsDialog()->closeDialog();
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    // Accessibility as it is while a screen reader runs: the events are sent.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    // A desktop session starts the accessibility bus; on the test's own session
    // bus the first call for it does.
    QDBusInterface(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                   QStringLiteral("org.a11y.Bus"))
        .call(QStringLiteral("GetAddress"));
    TestSkinAccessUi test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_skin_access_ui.moc"
