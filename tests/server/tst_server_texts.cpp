// The pages' texts and templates: every text in both languages, every page in the
// language it was asked in alone, and what a page fills in shown as it is.

#include "content/assets.h"
#include "content/escaping.h"
#include "content/pages.h"
#include "content/pagetemplate.h"
#include "content/texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace zavrek;
using namespace zavrek::server;

Q_DECLARE_METATYPE(zavrek::server::Language)

namespace {

QStringList placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%[0-9ns]"));
    QStringList out;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    out.sort();
    return out;
}

// The pieces of a text between its placeholders long enough to be told apart in
// a page, each as a page may carry it: as it is, escaped for HTML or in a script.
QStringList traces(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("%[0-9ns]")))) {
        if (piece.trimmed().size() < 4)
            continue;
        out << piece << html::escape(piece) << html::jsString(piece).chopped(1).mid(1);
    }
    return out;
}

Channel channel(const char* id, const char* name, StreamKind kind, bool radio = false)
{
    Channel ch;
    ch.id = QLatin1String(id);
    ch.name = QString::fromUtf8(name);
    ch.kind = kind;
    ch.radio = radio;
    ch.url = QStringLiteral("http://127.0.0.1:9/") + ch.id;
    return ch;
}

// Every page in `lang`, each variant that shows texts of its own.
QList<QPair<QString, QString>> everyPage(Language lang)
{
    const Channel hls = channel("k1", "Kanal Bir", StreamKind::Hls);
    const Channel radio = channel("k2", "Ezgi", StreamKind::Audio, true);
    const Channel video = channel("k3", "Klip", StreamKind::Video);
    const Channel probe = channel("k4", "Belirsiz", StreamKind::Probe);
    const ChannelList all = {hls, radio, video, probe};
    const Theme theme;
    QList<QPair<QString, QString>> out = {
        {QStringLiteral("menu"), pages::menu(all, lang, theme)},
        {QStringLiteral("empty menu"), pages::menu({}, lang, theme)},
        {QStringLiteral("player hls"),
         pages::player(&hls, QStringLiteral("/s"), {}, hls.id, lang, false)},
        {QStringLiteral("player radio"),
         pages::player(&radio, QStringLiteral("/s"), {}, radio.id, lang, false)},
        {QStringLiteral("player video"),
         pages::player(&video, QStringLiteral("/s"), {}, video.id, lang, true)},
        {QStringLiteral("player probe"),
         pages::player(&probe, QStringLiteral("/s"), {}, probe.id, lang, false)},
        {QStringLiteral("player without an id"), pages::player(nullptr, {}, {}, {}, lang, false)},
        {QStringLiteral("player of an unknown id"),
         pages::player(nullptr, {}, {}, QStringLiteral("yok"), lang, false)},
        {QStringLiteral("ticker"), pages::ticker({}, lang, theme)},
        {QStringLiteral("centre"), pages::centre(lang, theme, 4, false)},
        {QStringLiteral("centre with the list hint"), pages::centre(lang, theme, 4, true)},
        {QStringLiteral("about"), pages::about(lang, theme)},
        {QStringLiteral("banner error"), pages::error(pages::ErrorPane::Banner, lang)},
        {QStringLiteral("menu error"), pages::error(pages::ErrorPane::Menu, lang)},
        {QStringLiteral("player error"), pages::error(pages::ErrorPane::Player, lang)},
    };
    for (int variant = 0; variant < 3; ++variant)
        out.append({QStringLiteral("banner %1").arg(variant), pages::banner(lang, theme, variant)});
    return out;
}

QString languageName(Language lang)
{
    return lang == Language::Turkish ? QStringLiteral("tr") : QStringLiteral("en");
}

QStringList templateNames()
{
    assets::builtIn(QStringLiteral("page.html")); // registers the resources
    return QDir(QStringLiteral(":/zavrek-server/assets"))
        .entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

} // namespace

class TextsTest final : public QObject
{
    Q_OBJECT

private slots:
    // Each text says the same in both languages: neither left empty nor left
    // untranslated, and the numbers the server or the page fills in are in both.
    void eachTextInBothLanguages_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("turkish");
        QTest::addColumn<QString>("english");
        for (const texts::Text& t : texts::all()) {
            QTest::newRow(t.id) << QString::fromLatin1(t.id) << QString::fromUtf8(t.turkish)
                                << QString::fromUtf8(t.english);
        }
    }
    void eachTextInBothLanguages()
    {
        QFETCH(QString, id);
        QFETCH(QString, turkish);
        QFETCH(QString, english);
        QVERIFY(!turkish.trimmed().isEmpty());
        QVERIFY(!english.trimmed().isEmpty());
        QVERIFY2(turkish != english, "left untranslated");
        QVERIFY(!turkish.contains(QChar::ReplacementCharacter));
        QVERIFY(!english.contains(QChar::ReplacementCharacter));
        QCOMPARE(placeholders(english), placeholders(turkish));
        QCOMPARE(texts::text(id, Language::Turkish), turkish);
        QCOMPARE(texts::text(id, Language::English), english);
    }

    void idsAreUnique()
    {
        QSet<QString> seen;
        for (const texts::Text& t : texts::all()) {
            QVERIFY2(!seen.contains(QLatin1String(t.id)), t.id);
            seen.insert(QLatin1String(t.id));
        }
    }

    // Each file of the pages' folder is built into the server as it stands: one
    // left out of the resource file would be edited without effect.
    void everyFileOfTheFolderIsBuiltIn_data()
    {
        QTest::addColumn<QString>("path");
        const QDir folder(QStringLiteral(ZAVREK_SOURCE_DIR "/server/content/assets"));
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        QVERIFY(names.contains(QStringLiteral("page.html")));
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << folder.filePath(name);
    }
    void everyFileOfTheFolderIsBuiltIn()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(assets::builtIn(QFileInfo(path).fileName()), file.readAll());
    }

    // The server's code asks only for texts the table has, and every text of the
    // table is asked for somewhere: by its id, or, for the conversion's, by the
    // name the player's script knows it by.
    void theCodeAndTheTableAgree()
    {
        QString code;
        QDirIterator it(QStringLiteral(ZAVREK_SOURCE_DIR "/server"),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.html")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (!file.fileName().endsWith(QLatin1String("/texts.cpp")))
                code += QString::fromUtf8(file.readAll());
        }
        static const QRegularExpression asked(
            QStringLiteral("[\"{:]((?:menu|player|convert|ticker|banner|centre|about|error|list)\\."
                           "[a-zA-Z]+)[\"}]"));
        QSet<QString> askedFor;
        for (auto m = asked.globalMatch(code); m.hasNext();) {
            const QString id = m.next().captured(1);
            static const QStringList fileTypes = {"js", "html", "css", "json", "asp", "h", "cpp"};
            if (fileTypes.contains(id.section(u'.', 1)))
                continue;
            askedFor.insert(id);
            QVERIFY2(texts::known(id), qPrintable(id));
        }
        QVERIFY(askedFor.contains(QStringLiteral("list.unreachable")));
        for (const texts::Text& t : texts::all()) {
            const QString id = QLatin1String(t.id);
            const QString name = id.section(u'.', 1);
            QVERIFY2(askedFor.contains(id) || (id.startsWith(QLatin1String("convert.")) &&
                                               code.contains(u'"' + name + u'"')),
                     t.id);
        }
    }

    // A template names only texts the table has and closes every marker.
    void templatesNameKnownTexts_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = templateNames();
        QVERIFY(names.contains(QStringLiteral("menu.html")));
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void templatesNameKnownTexts()
    {
        QFETCH(QString, name);
        const PageTemplate& page = PageTemplate::named(name);
        for (const QString& id : page.textIds())
            QVERIFY2(texts::known(id), qPrintable(id));
        for (const QString& slot : page.slotNames()) {
            QVERIFY2(!slot.isEmpty() && !slot.contains(u'{') && !slot.contains(u'<') &&
                         !slot.contains(u' '),
                     qPrintable(slot));
        }
    }

    // A page shows the texts of its language and none of the other's, and no
    // marker of its template is left in it.
    void pagesSpeakTheirLanguageAlone_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<Language>("lang");
        for (const Language lang : {Language::Turkish, Language::English}) {
            for (const auto& [name, html] : everyPage(lang)) {
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(languageName(lang)))
                    << html << lang;
            }
        }
    }
    void pagesSpeakTheirLanguageAlone()
    {
        QFETCH(QString, html);
        QFETCH(Language, lang);
        QVERIFY(!html.contains(QLatin1String("{{")));
        QVERIFY(html.contains(QStringLiteral("<html lang=\"%1\">").arg(languageName(lang))));
        // Style sheets and class names speak neither language ("slide").
        static const QRegularExpression names(
            QStringLiteral("<style>.*</style>|\\b(class|id)=\"[^\"]*\""),
            QRegularExpression::DotMatchesEverythingOption |
                QRegularExpression::InvertedGreedinessOption);
        html.remove(names);
        // A text asked for by an id the table lacks shows as "[id]".
        static const QRegularExpression unknown(QStringLiteral("\\[[a-z]+\\.[A-Za-z]+\\]"));
        QVERIFY2(!html.contains(unknown), qPrintable(unknown.match(html).captured()));
        for (const texts::Text& t : texts::all()) {
            const QString other =
                QString::fromUtf8(lang == Language::Turkish ? t.english : t.turkish);
            for (const QString& trace : traces(other))
                QVERIFY2(!html.contains(trace), qPrintable(QLatin1String(t.id) + u' ' + trace));
        }
    }

    // Every text of the pages is shown by some page: none is kept that nothing
    // shows. The conversion's texts are the player's script's and the lists' are
    // notes of failed fetches: each is checked with its own.
    void everyPageTextIsShown()
    {
        for (const Language lang : {Language::Turkish, Language::English}) {
            QString shown;
            for (const auto& page : everyPage(lang))
                shown += page.second;
            for (const texts::Text& t : texts::all()) {
                const QString id = QLatin1String(t.id);
                if (id.startsWith(QLatin1String("convert.")) ||
                    id.startsWith(QLatin1String("list.")))
                    continue;
                const QStringList wanted = traces(texts::text(id, lang));
                QVERIFY2(std::any_of(wanted.cbegin(), wanted.cend(),
                                     [&](const QString& s) { return shown.contains(s); }),
                         qPrintable(id));
            }
        }
    }

    // What a page fills in is shown as it is: a channel named like a marker or
    // a placeholder is not filled in again.
    void filledInDataStaysData_data()
    {
        QTest::addColumn<QString>("html");
        const QString name = QStringLiteral("{{t:menu.channels}}{{name}}%1");
        Channel ch = channel("k1", "", StreamKind::Hls);
        ch.name = name;
        QTest::newRow("player") << pages::player(&ch, QStringLiteral("/s"), {}, ch.id,
                                                 Language::English, false);
        QTest::newRow("menu") << pages::menu({ch}, Language::English, Theme{});
        QTest::newRow("unknown channel")
            << pages::player(nullptr, {}, {}, name, Language::English, false);
        QTest::newRow("ticker") << pages::ticker({{name, {}}}, Language::English, Theme{});
    }
    void filledInDataStaysData()
    {
        QFETCH(QString, html);
        QVERIFY(html.contains(QLatin1String("{{t:menu.channels}}{{name}}%1")));
    }

    void templateFilling_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("isHtml");
        QTest::addColumn<Language>("lang");
        QTest::addColumn<QString>("expected");
        const auto tr = Language::Turkish;
        const auto en = Language::English;
        QTest::newRow("slot") << "<p>{{a}}</p>" << true << tr << "<p>[a]</p>";
        QTest::newRow("a value is not filled in again")
            << "<p>{{b}}</p>" << true << tr << "<p>{{a}} %1 {{t:menu.channels}}</p>";
        QTest::newRow("line breaks and indentation dropped")
            << "<ul>\n  <li>{{a}}</li>\n\t<li>x y</li>\n</ul>\n"
            << true << tr << "<ul><li>[a]</li><li>x y</li></ul>";
        QTest::newRow("a text in Turkish")
            << "<h1>{{t:menu.channels}}</h1>" << true << tr << "<h1>Kanallar</h1>";
        QTest::newRow("a text in English")
            << "<h1>{{t:menu.channels}}</h1>" << true << en << "<h1>Channels</h1>";
        QTest::newRow("a text for a script")
            << "{\"s\":{{j:menu.noMatch}}}" << true << en << "{\"s\":\"No channel matches.\"}";
        QTest::newRow("a text for a script, escaped")
            << "{{j:centre.ready}}" << true << en
            << "\"\\u003cb\\u003e%1 channels\\u003c/b\\u003e are ready. Pick one in the menu on "
               "the right.\"";
        QTest::newRow("an unknown text shows its id")
            << "{{t:no.such}}" << true << en << "[no.such]";
        QTest::newRow("an unknown slot is left empty")
            << "<a>{{zz}}</a>" << true << en << "<a></a>";
        QTest::newRow("an unclosed marker stays") << "<a>{{a</a>" << true << en << "<a>{{a</a>";
        QTest::newRow("a style sheet is kept as it is") << "a{b:c}\n  d{{e}}\n"
                                                        << false << en << "a{b:c}\n  d{{e}}\n";
    }
    void templateFilling()
    {
        QFETCH(QString, source);
        QFETCH(bool, isHtml);
        QFETCH(Language, lang);
        QFETCH(QString, expected);
        const PageTemplate page(source, isHtml);
        QCOMPARE(page.render(lang, {{{QStringLiteral("a"), QStringLiteral("[a]")},
                                     {QStringLiteral("b"),
                                      QStringLiteral("{{a}} %1 {{t:menu.channels}}")}}}),
                 expected);
    }

    // A writer fills its slot in place, into the page being written.
    void writerFillsInPlace()
    {
        const PageTemplate page(QStringLiteral("<a>{{x}}</a><b>{{y}}</b>"), true);
        QString out = QStringLiteral("start");
        page.render(out, Language::English,
                    {{{QStringLiteral("y"), QStringLiteral("Y")}},
                     {{QStringLiteral("x"), [](QString& into) {
                           QVERIFY(into.endsWith(QLatin1String("<a>")));
                           into += QLatin1String("X");
                       }}}});
        QCOMPARE(out, QStringLiteral("start<a>X</a><b>Y</b>"));
    }
};

QTEST_GUILESS_MAIN(TextsTest)
#include "tst_server_texts.moc"
