/*
 * Tests the start-up choices made from the command line, zavrek.conf text and stored files before
 * any window exists: the render request and where it came from, the remembered server port and the
 * preferred audio language. Each function is static and takes plain values, so no program folder,
 * view or controller is built.
 */
#include "app/renderrequest.h"
#include "app/serverport.h"
#include "playback/audiolanguage.h"

#include <QTest>

// What start() decides from the command line, zavrek.conf and the program
// folder's files before any window exists.
class TestStartupChoices final : public QObject
{
    Q_OBJECT

private slots:
    // source names where the choice came from: "--render" whenever the command line has a value,
    // otherwise "zavrek.conf render=", even when conf is empty and the result is automatic. A bad
    // command line value gives no request and is not rescued by a valid render=gpu in the file.
    void renderRequest_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("conf");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("source");
        using R = RenderPath::Request;
        const QString cli = QStringLiteral("--render");
        const QString file = QStringLiteral("zavrek.conf render=");
        QTest::newRow("nothing asked: automatic, from the file")
            << QString() << QString() << true << int(R::Automatic) << file;
        QTest::newRow("the file") << QString() << "render=gpu\n" << true << int(R::Gpu) << file;
        QTest::newRow("the command line wins") << "software"
                                               << "render=gpu\n"
                                               << true << int(R::Software) << cli;
        QTest::newRow("a bad command line is not covered by a good file") << "fast"
                                                                          << "render=gpu\n"
                                                                          << false << 0 << cli;
        QTest::newRow("a bad file is named as the source") << QString() << "render=fast\n"
                                                           << false << 0 << file;
    }
    void renderRequest()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, conf);
        QFETCH(bool, valid);
        QFETCH(int, request);
        QFETCH(QString, source);
        // request is optional; it is read only in valid rows.
        const RenderRequest asked = RenderRequest::resolve(commandLine, conf);
        QCOMPARE(asked.request.has_value(), valid);
        if (valid)
            QCOMPARE(int(*asked.request), request);
        QCOMPARE(asked.source, source);
    }

    // remembered gives 0 for no file, for 80, for 65536 and beyond, for text and for negatives;
    // blanks around the number are trimmed, and the text written by fileText reads back as the
    // same port.
    void rememberedPort_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<int>("port");
        QTest::newRow("no file") << std::optional<QByteArray>() << 0;
        QTest::newRow("as written")
            << std::optional<QByteArray>(ServerPort::fileText(40123)) << 40123;
        QTest::newRow("blanks around") << std::optional<QByteArray>(" 2000 \n") << 2000;
        QTest::newRow("a privileged port") << std::optional<QByteArray>("80\n") << 0;
        QTest::newRow("beyond the ports") << std::optional<QByteArray>("65536\n") << 0;
        QTest::newRow("not a number") << std::optional<QByteArray>("port\n") << 0;
        QTest::newRow("negative") << std::optional<QByteArray>("-4000\n") << 0;
    }
    void rememberedPort()
    {
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(int, port);
        QCOMPARE(int(ServerPort::remembered(file)), port);
    }

    // An audio-language value in conf wins after trimming, even over a Turkish program; next a
    // Turkish program gives "tr"; otherwise the language part of the locale name is used, e.g.
    // "de_AT" gives "de". An empty audio-language value is ignored.
    void audioLanguage_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<bool>("turkish");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("named in the file") << "audio-language= de \n"
                                           << true << "en_GB"
                                           << "de";
        QTest::newRow("a Turkish program") << QString() << true << "en_GB"
                                           << "tr";
        QTest::newRow("the desktop's language") << QString() << false << "de_AT"
                                                << "de";
        QTest::newRow("an empty line does not count") << "audio-language=\n"
                                                      << false << "fr_FR"
                                                      << "fr";
    }
    void audioLanguage()
    {
        QFETCH(QString, conf);
        QFETCH(bool, turkish);
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QCOMPARE(AudioLanguage::preferred(conf, turkish, locale), language);
    }
};

QTEST_GUILESS_MAIN(TestStartupChoices)
#include "tst_startup_choices.moc"
