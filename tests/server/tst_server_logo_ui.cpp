// The channel banner shows the logo of a channel of the program's own server: the
// server answers only requests that hold its key, and the banner's logo request is
// one of the program's own.

#include "playback/channelinfo.h"
#include "playback/ui/channeloverlay.h"
#include "service/embeddedserver.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using zavrek::server::EmbeddedServer;
using zavrek::server::ServerOptions;

class TestServerLogoUi : public QObject
{
    Q_OBJECT

private:
    // True once any label inside the overlay holds a non-null pixmap and would be visible with the
    // overlay, so the test never needs to know which label carries the logo.
    static bool logoShown(const ChannelOverlay& overlay)
    {
        for (const QLabel* label : overlay.findChildren<QLabel*>())
            if (!label->pixmap().isNull() && label->isVisibleTo(&overlay))
                return true;
        return false;
    }

private slots:
    // Two rows: with the key, the logo must appear; without it, the server refuses the request and
    // no pixmap may appear.
    void bannerShowsTheServersLogo_data()
    {
        QTest::addColumn<bool>("keyGiven");
        QTest::newRow("with the key") << true;
        QTest::newRow("without it, refused") << false;
    }
    void bannerShowsTheServersLogo()
    {
        QFETCH(bool, keyGiven);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // Saved as logo.png in the server's data directory, which the banner requests below under
        // /data/logo.png.
        QVERIFY(picture.save(data.filePath(QStringLiteral("logo.png"))));
        ServerOptions options;
        options.dataDir = data.path();
        options.log = [](const QString&) {};
        EmbeddedServer server;
        QVERIFY(server.start(options));

        QWidget window;
        window.resize(400, 300);
        window.show();
        // Only the keyed row gives the overlay the server's key header for requests to the
        // server's base address.
        ChannelOverlay overlay([&window] { return &window; });
        if (keyGiven)
            overlay.setOriginHeader(QUrl(server.baseUrl()), EmbeddedServer::keyHeader,
                                    server.accessKey());
        ChannelInfo info;
        info.id = QStringLiteral("yerel");
        info.number = 1;
        info.name = QStringLiteral("Yerel Kanal");
        info.logo = server.baseUrl() + QStringLiteral("/data/logo.png");
        overlay.showBanner(info, false);
        // The refused row cannot poll for something never arriving, so it waits a fixed second for
        // the request to finish first.
        if (keyGiven) {
            QTRY_VERIFY_WITH_TIMEOUT(logoShown(overlay), 10000);
        } else {
            QTest::qWait(1000);
            QVERIFY(!logoShown(overlay));
        }
    }
};

QTEST_MAIN(TestServerLogoUi)
#include "tst_server_logo_ui.moc"
