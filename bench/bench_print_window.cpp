// The window's event loop while a receipt is on its way. The real main
// window prints a receipt of 6000 lines (234 KB) to a network printer on
// loopback that takes 4 KB at a time and stops reading for half a second
// after 64 KB, as a printer whose paper is being changed. A 1 ms timer on the
// window's thread records the longest gap between its ticks, from the click
// on "Cetak" until the outcome arrives (counter max_gap_ms, the longest of
// all prints).
//
// Target: the event loop never waits longer than 50 ms while a print is in
// progress; the printer's stall is off the window's thread.
//
// The lines are a receipt's, not one line of 256 KB: the panel repaints the
// whole of its line under the blinking cursor, which for such a line alone
// takes some 35 ms, printing or not.
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "printers/print_outcome.h"
#include "printers/printer_list.h"
#include "private_folders.h"
#include "receipt_panel.h"
#include "scripted_dialogs.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

namespace {

// Runs the window's event loop for MS milliseconds.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest gap between the ticks of a 1 ms timer on this thread, in
// milliseconds, while it runs.
class TickGaps {
public:
    TickGaps()
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        longestNs_ = 0;
        clock_.start();
        lastNs_ = 0;
        ticker_.start();
    }
    double stopMs()
    {
        tick();
        ticker_.stop();
        return double(longestNs_) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longestNs_ = std::max(longestNs_, now - lastNs_);
        lastNs_ = now;
    }
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};

// Works in FOLDER while it lives, and goes back on every way out.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    QString previous_;
};

void BM_WindowWhilePrinting(benchmark::State& state)
{
    FakeReceiptPrinter printer;
    printer.setReceiveBuffer(4096);
    printer.stallAfter(64 * 1024, 500);

    // The window in a working folder of its own, its param.cfg naming the printer.
    QTemporaryDir folder;
    const WorkingFolder workingFolder(folder.path());
    QByteArray param;
    for (int line = 0; line < 19; ++line) param += (line == 18 ? printer.name().toUtf8() : QByteArray("-")) + "\r\n";
    QFile file(folder.filePath(QStringLiteral("param.cfg")));
    if (!file.open(QIODevice::WriteOnly) || file.write(param) != param.size()) {
        state.SkipWithError("param.cfg cannot be written");
        return;
    }
    file.close();
    ScriptedDialogs dialogs;  // a failure's message box must not wait for a click
    clearPrinterSelection();
    TolvaneWindows windows = createWindows();
    TFormMain& window = *windows.FormMain;
    window.show();
    window.panel(1).memo->setPlainText(QStringLiteral("Kopi susu 2 x 15.000         Rp 30.000\n").repeated(6000));
    runEventsFor(100);

    TickGaps gaps;
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        runEventsFor(window.printRunner()->msUntilNoRepeat() + 10);  // not a double-click
        state.ResumeTiming();
        PrintOutcome outcome;
        QEventLoop printing;
        const auto done = QObject::connect(&window, &TFormMain::printDone, [&](const PrintOutcome& o) {
            outcome = o;
            printing.quit();
        });
        gaps.start();
        window.BitBtn1->click();
        printing.exec();
        longestMs = std::max(longestMs, gaps.stopMs());
        QObject::disconnect(done);
        if (!outcome.sentWhole()) {
            const std::string words = outcome.words().toStdString();
            state.SkipWithError(words.c_str());
            break;
        }
    }
    state.counters["max_gap_ms"] = longestMs;
}
BENCHMARK(BM_WindowWhilePrinting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    // The settings, the journal and the screen are this run's own.
    const PrivateFolders folders(PrivateFolders::Settings | PrivateFolders::Data);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
