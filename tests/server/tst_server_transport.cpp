// The transport on its own, under a handler that only names a file: what part of
// the file goes out for the byte ranges a request asks for. No route clips or
// checks ranges; the transport measures the file it sends and cuts it, or answers
// 416 when nothing of it fits.
#include "http/httpserver.h"
#include "support/rawexchange.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace zavrek::server;
using namespace rawexchange;

namespace {

// The file size. Every Content-Range total in the rows ("/1000") and every clipping case depends
// on it.
constexpr qsizetype fileBytes = 1000;

QByteArray fileContent()
{
    // Fills byte i with 'a' + i % 26, so any offset can be checked. For example, byte 400 is 'a' +
    // 10 = 'k', and a wrong start shows up as a shifted letter.
    QByteArray bytes(fileBytes, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class TestServerTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileRanges_data();
    void fileRanges();
    void fileGoneBeforeItIsSent();

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<http::HttpServer> m_server;
    std::thread m_serving;
    quint16 m_port = 0;
};

void TestServerTransport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("clip.mp4"));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(fileContent()), fileBytes);
    file.close();
    http::HttpServer::Options o;
    const QString folder = m_dir.path();
    // The request path is appended straight to the folder. So /clip.mp4 names the written file and
    // /yok.mp4 names one that does not exist; ranges are left entirely to the transport.
    o.handler = [folder](const http::Request& req, http::Response& res) {
        res.setHeader("Accept-Ranges", "bytes");
        res.setFile(folder + req.path, "video/mp4");
    };
    m_server = std::make_unique<http::HttpServer>(std::move(o));
    // Port 0 lets the system pick a free port. A result of 0 means binding failed.
    m_port = m_server->bind(QStringLiteral("127.0.0.1"), 0);
    QVERIFY(m_port != 0);
    // serve() blocks, so it runs on its own thread while the test slots send raw requests from the
    // main thread.
    m_serving = std::thread([this] { m_server->serve(); });
}

void TestServerTransport::cleanupTestCase()
{
    // The thread is joinable only if initTestCase got as far as starting it. stop() must come
    // before join(), or join would wait forever on serve().
    if (m_serving.joinable()) {
        m_server->stop();
        m_serving.join();
    }
}

void TestServerTransport::fileRanges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<int>("from"); // of the file, for the bytes of the body
    QTest::addColumn<int>("length");

    // The columns are Range header, status, Content-Range, first body byte and body length. A
    // length of -1 marks a 416 with no file bytes.
    QTest::newRow("none") << QByteArray() << 200 << QByteArray() << 0 << 1000;
    QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << QByteArray("bytes 0-99/1000")
                                 << 0 << 100;
    QTest::newRow("middle") << QByteArray("bytes=400-449") << 206
                            << QByteArray("bytes 400-449/1000") << 400 << 50;
    QTest::newRow("last byte") << QByteArray("bytes=999-999") << 206
                               << QByteArray("bytes 999-999/1000") << 999 << 1;
    // A suffix of 100 on 1000 bytes gives the last 100, so the start is 1000 − 100 = 900.
    QTest::newRow("suffix") << QByteArray("bytes=-100") << 206 << QByteArray("bytes 900-999/1000")
                            << 900 << 100;
    QTest::newRow("suffix longer than the file")
        << QByteArray("bytes=-5000") << 206 << QByteArray("bytes 0-999/1000") << 0 << 1000;
    QTest::newRow("open-ended") << QByteArray("bytes=990-") << 206
                                << QByteArray("bytes 990-999/1000") << 990 << 10;
    // The end is clipped to the last byte: 995 to 999 is 5 bytes.
    QTest::newRow("end past the file")
        << QByteArray("bytes=995-5000") << 206 << QByteArray("bytes 995-999/1000") << 995 << 5;
    // A start equal to the size, 1000, is already past the last byte (999), so nothing fits.
    QTest::newRow("start at the end")
        << QByteArray("bytes=1000-") << 416 << QByteArray("bytes */1000") << 0 << -1;
    QTest::newRow("past the end") << QByteArray("bytes=5000-6000") << 416
                                  << QByteArray("bytes */1000") << 0 << -1;
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << QByteArray("bytes */1000")
                                  << 0 << -1;
    QTest::newRow("reversed") << QByteArray("bytes=500-100") << 416 << QByteArray("bytes */1000")
                              << 0 << -1;
    // Several ranges get the whole file, unless all but one are past the end.
    QTest::newRow("several") << QByteArray("bytes=0-1,4-5") << 200 << QByteArray() << 0 << 1000;
    // 2000- falls outside, leaving only 10-19 to send as a single range.
    QTest::newRow("several, one fits")
        << QByteArray("bytes=2000-,10-19") << 206 << QByteArray("bytes 10-19/1000") << 10 << 10;
    // An unparsable value or a unit other than bytes is ignored and the full file goes out.
    QTest::newRow("malformed") << QByteArray("bytes=a-b") << 200 << QByteArray() << 0 << 1000;
    QTest::newRow("other unit") << QByteArray("items=0-5") << 200 << QByteArray() << 0 << 1000;
}

void TestServerTransport::fileRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(int, from);
    QFETCH(int, length);
    // The header line is added only for rows that have a Range value, so the "none" row sends no
    // Range header at all.
    const QByteArray extra = range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n";
    // HEAD must report the same status and headers as GET, but with an empty body.
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
        const Reply r = exchange(m_port, method + " /clip.mp4 HTTP/1.1\r\nHost: x\r\n" + extra +
                                             "Connection: close\r\n\r\n");
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("content-range"), contentRange);
        if (length < 0) {
            // Nothing of the file: a short text, and no "bytes" promise for it.
            QCOMPARE(r.header("content-type"), QByteArray("text/plain"));
            QVERIFY(r.header("accept-ranges").isEmpty());
            continue;
        }
        // Content-Length is the length of the range even for HEAD, where no body follows.
        QCOMPARE(r.header("content-length"), QByteArray::number(length));
        QCOMPARE(r.body, method == "HEAD" ? QByteArray() : fileContent().mid(from, length));
    }
}

void TestServerTransport::fileGoneBeforeItIsSent()
{
    const Reply r = exchange(m_port, "GET /yok.mp4 HTTP/1.1\r\nHost: x\r\nRange: bytes=0-9\r\n"
                                     "Connection: close\r\n\r\n");
    // A missing file gives 404 even with a Range header present, so the range is never measured
    // against a file that is not there.
    QCOMPARE(r.status, 404);
    QVERIFY(r.header("content-range").isEmpty());
}

QTEST_GUILESS_MAIN(TestServerTransport)
#include "tst_server_transport.moc"
