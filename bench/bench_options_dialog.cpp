// Prints how long the options dialog takes to appear and how long until its
// history list is filled, with 100,000 records in the announcement archive (about
// a month of announcements); and, for comparison, what reading and sorting the
// archive costs on its own and what filling a list widget item by item costs.
// Run under an X server: xvfb-run -a build/bench/bench_options_dialog

#include "base/messageboxes.h"
#include "base/programfolder.h"
#include "base/programstate.h"
#include "options/optionsdialogcontroller.h"
#include "options/ui/optionsdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

namespace {
constexpr int kRecords = 100000;

class SilentBoxes final : public MessageBoxes
{
public:
    void information(const QString&) override {}
    bool question(const QString&) override { return false; }
};

QByteArray archive()
{
    QByteArray bytes;
    for (int i = 0; i < kRecords; ++i) {
        const int day = 1 + i % 28;
        const int second = i % 60;
        bytes += QStringLiteral("\"%1.02.2009-12:%2:%3 Duyuru %4: yeni kanal eklendi\"\r\n")
                     .arg(day, 2, 10, QLatin1Char('0'))
                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(second, 2, 10, QLatin1Char('0'))
                     .arg(i)
                     .toUtf8();
    }
    return bytes;
}

double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder folder(dir.path());
    {
        QFile file(folder.filePath(QStringLiteral("newsarchive.dat")));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(archive());
    }
    ProgramState state;
    state.language = QStringLiteral("Turkish");
    SilentBoxes boxes;

    std::printf("archive: %d records\n", kRecords);
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer t;
        t.start();
        auto* dialog = new OptionsDialog(state, folder, boxes, nullptr, OptionsDialogServices{});
        dialog->show();
        while (!dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double shown = ms(t);
        while (dialog->historyPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double filled = ms(t);
        std::printf("run %d: dialog shown after %.1f ms, list filled (%d lines) after %.1f ms\n",
                    run, shown, dialog->historyCount(), filled);
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QElapsedTimer t;
    t.start();
    const QStringList lines =
        OptionsDialogController::historyLinesOfFile(folder.filePath("newsarchive.dat"));
    std::printf("reading and sorting alone: %.1f ms\n", ms(t));
    t.start();
    QListWidget list;
    list.addItems(lines);
    list.setCurrentRow(static_cast<int>(lines.size()) - 1);
    std::printf("filling a QListWidget instead of the model: %.1f ms\n", ms(t));
    return 0;
}
