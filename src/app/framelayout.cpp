#include "app/framelayout.h"

QString paneName(PaneId id)
{
    switch (id) {
    case PaneId::WebBrowser1:
        return QStringLiteral("WebBrowser1");
    case PaneId::WebBrowser2:
        return QStringLiteral("WebBrowser2");
    case PaneId::WebBrowser3:
        return QStringLiteral("WebBrowser3");
    case PaneId::WebBrowser4:
        return QStringLiteral("WebBrowser4");
    case PaneId::WebBrowser5:
        return QStringLiteral("WebBrowser5");
    case PaneId::WebBrowser6:
        return QStringLiteral("WebBrowser6");
    case PaneId::altyaziweb:
        return QStringLiteral("altyaziweb");
    case PaneId::tavsiyeweb:
        return QStringLiteral("tavsiyeweb");
    }
    return {};
}

std::array<FrameSpec, FrameCount> frameTable(int sbW, int sbH)
{
    using S = FrameSpec::Stacking;
    auto row = [](FrameId id, const char* name, PaneId pane, int x, int y, int w, int h, int fw,
                  int fh, S stacking, bool shown) {
        return FrameSpec{
            id, QString::fromLatin1(name), pane, QSize(w, h), QRect(x, y, fw, fh), stacking, shown};
    };
    return {{
        row(FrameId::picBox, "picBox", PaneId::WebBrowser1, 38, 68, 762, 137, 762 - (sbW + 1),
            137 - sbH - 1, S::SendToBack, true),
        row(FrameId::picBox2, "picBox2", PaneId::WebBrowser2, 488, 215, 295, 353, 295 - (sbW - 18),
            353 - sbH + 18, S::Unchanged, true),
        row(FrameId::picbox4, "picbox4", PaneId::WebBrowser3, 38, 215, 468, 370, 468 - (sbW + 4),
            370 - sbH - 1, S::BringToFront, true),
        row(FrameId::picbox5, "picbox5", PaneId::WebBrowser4, 38, 520, 468, 64, 468 - (sbW + 4),
            64 - sbH - 1, S::BringToFront, false),
        row(FrameId::picbox6, "picbox6", PaneId::WebBrowser5, 38, 215, 468, 370, 468 - (sbW + 4),
            370 - (sbH + 2), S::BringToFront, false),
        row(FrameId::picBox7, "picBox7", PaneId::altyaziweb, 38, 570, 766, 20, 766 - (sbW + 3), 20,
            S::BringToFront, true),
    }};
}

QRect unframedPaneRect(PaneId id)
{
    switch (id) {
    case PaneId::WebBrowser6:
        return QRect(216, 16, 213, 21);
    case PaneId::tavsiyeweb:
        return QRect(24, 16, 89, 25);
    default:
        return {};
    }
}
