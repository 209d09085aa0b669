// The rendering path the program picks from the OpenGL renderer and the user's
// wish: a software rasteriser must never get the GPU path by default, a real GPU
// must keep it, and the user's wish always wins.
#include "panes/renderpath.h"

#include <QtTest>

using Kind = RenderPath::Kind;
using Request = RenderPath::Request;

// Lets the two enums be stored in QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(RenderPath::Kind)
Q_DECLARE_METATYPE(RenderPath::Request)

class TestRenderPath final : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        // Each renderer string below yields three rows: the automatic row expects the table's
        // judgement, and the two forced rows expect their own kind whatever the renderer.
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("hasContext");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<Kind>("expected");

        // "LLVM" appears in strings judged both ways, so a plain substring test on it would not
        // satisfy this table; an empty string is judged software.
        const struct
        {
            const char* row;
            const char* renderer;
            // Kind expected for an automatic request with this renderer string.
            Kind automatic;
        } renderers[] = {
            {"mesa llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", Kind::Software},
            {"mesa softpipe", "softpipe", Kind::Software},
            {"mesa swrast", "Software Rasterizer", Kind::Software},
            {"vmware", "SVGA3D; build: RELEASE;  LLVM;", Kind::Software},
            {"lavapipe", "llvmpipe (LLVM 14) / lavapipe", Kind::Software},
            {"swiftshader", "Google SwiftShader", Kind::Software},
            {"windows generic", "GDI Generic", Kind::Software},
            {"empty string", "", Kind::Software},
            {"intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Kind::Gpu},
            {"amd", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", Kind::Gpu},
            {"nvidia", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", Kind::Gpu},
            {"virgl", "virgl (AMD Radeon RX 6600)", Kind::Gpu},
        };
        for (const auto& r : renderers) {
            QTest::addRow("auto, %s", r.row)
                << Request::Automatic << true << QString::fromUtf8(r.renderer) << r.automatic;
            QTest::addRow("forced software, %s", r.row)
                << Request::Software << true << QString::fromUtf8(r.renderer) << Kind::Software;
            QTest::addRow("forced gpu, %s", r.row)
                << Request::Gpu << true << QString::fromUtf8(r.renderer) << Kind::Gpu;
        }
        // Without a context there is no renderer to judge: automatic falls back to software, while
        // a forced GPU request is still honoured.
        QTest::newRow("auto, no context")
            << Request::Automatic << false << QString() << Kind::Software;
        QTest::newRow("forced gpu, no context") << Request::Gpu << false << QString() << Kind::Gpu;
    }

    void choice()
    {
        QFETCH(Request, request);
        QFETCH(bool, hasContext);
        QFETCH(QString, renderer);
        QFETCH(Kind, expected);
        const std::optional<QString> probe =
            hasContext ? std::optional<QString>(renderer) : std::nullopt;
        const RenderPath::Choice choice = RenderPath::choose(request, probe);
        QCOMPARE(choice.kind, expected);
        // The log line says why, and names the renderer it judged.
        QVERIFY(!choice.reason.isEmpty());
        // Only an automatic choice made from a non-empty renderer string must quote that string in
        // its reason; forced choices and choices without a context just need some reason.
        if (request == Request::Automatic && hasContext && !renderer.isEmpty())
            QVERIFY2(choice.reason.contains(renderer), qPrintable(choice.reason));
    }

    void request_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Request>("expected");
        QTest::newRow("nothing") << "" << true << Request::Automatic;
        QTest::newRow("auto") << "auto" << true << Request::Automatic;
        QTest::newRow("software") << "software" << true << Request::Software;
        // Parsing ignores surrounding blanks and letter case.
        QTest::newRow("gpu with blanks and capitals") << "  GPU " << true << Request::Gpu;
        // Words other than the three kinds, prefixes included, are rejected rather than read as
        // automatic; the expected value is then unused.
        QTest::newRow("unknown word") << "opengl" << false << Request::Automatic;
        QTest::newRow("prefix only") << "soft" << false << Request::Automatic;
    }

    void request()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(Request, expected);
        const auto parsed = RenderPath::parseRequest(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, expected);
    }
};

QTEST_GUILESS_MAIN(TestRenderPath)
#include "tst_render_path.moc"
