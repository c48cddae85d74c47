// Speed of the preview: rendering the bytes of a full receipt (a 384 x 384
// logo and fifteen panels of text, lines, font tags and a barcode, cut at the
// end), building those bytes and rendering them together, and the full
// refresh of the Pratinjau window that follows each pause in typing (bytes,
// warnings, paper and the window painted). The target for a full refresh is
// at most 20 ms on both papers.
//
//   bench_renderer [benchmark options]
//   bench_renderer --write-paper FILE.png   (the rendered receipt, to look at)
#include "bench_receipt.h"
#include "preview/escpos_renderer.h"
#include "form_pratinjau.h"
#include "escpos/raw_output.h"
#include "escpos/receipt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iostream>

namespace {

QString* logoPath = nullptr;

void BM_RenderReceipt(benchmark::State& state)
{
    const QByteArray bytes = receiptBytes(fifteenPanelJob(*logoPath));
    int height = 0;
    for (auto _ : state) {
        const QImage paper = renderPaper(bytes, int(state.range(0))).image;
        height = paper.height();
        benchmark::DoNotOptimize(paper.constBits());
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["paper_rows"] = height;
}
BENCHMARK(BM_RenderReceipt)->Arg(PaperDots58mm)->Arg(PaperDots80mm)->Unit(benchmark::kMillisecond);

void BM_ComposeAndRenderReceipt(benchmark::State& state)
{
    const Receipt job = fifteenPanelJob(*logoPath);
    for (auto _ : state) {
        const QImage paper = renderPaper(receiptBytes(job)).image;
        benchmark::DoNotOptimize(paper.constBits());
    }
}
BENCHMARK(BM_ComposeAndRenderReceipt)->Unit(benchmark::kMillisecond);

// A raw stream that stores the largest QR code once and prints it 5000 times
// at a size too wide for the paper: its cost must follow its bytes, not the
// encoder's work for each print.
void BM_RenderRepeatedLargeQr(benchmark::State& state)
{
    const QByteArray data(2900, '7');
    const int stored = int(data.size()) + 3;
    QByteArray stream = QByteArray("\x1D\x28\x6B\x03\x00\x31\x43\x10", 8);
    stream += QByteArray("\x1D\x28\x6B", 3) + char(stored & 0xFF) + char(stored >> 8) + QByteArray("\x31\x50\x30", 3) + data;
    for (int i = 0; i < 5000; ++i) stream += QByteArray("\x1D\x28\x6B\x03\x00\x31\x51\x30", 8);
    for (auto _ : state) benchmark::DoNotOptimize(renderPaper(stream).image.constBits());
    state.counters["bytes"] = double(stream.size());
}
BENCHMARK(BM_RenderRepeatedLargeQr)->Unit(benchmark::kMillisecond);

void BM_PratinjauFullRefresh(benchmark::State& state)
{
    const Receipt job = fifteenPanelJob(*logoPath);
    TFormPratinjau window([&job](bool) { return job; }, [] { return QStringLiteral("1"); });
    window.openAt(int(state.range(0)), nullptr);
    for (auto _ : state) {
        window.refresh();
        window.repaint();
    }
    state.counters["paper_rows"] = window.paper().height();
    state.counters["warnings"] = double(window.warnings().size());
}
BENCHMARK(BM_PratinjauFullRefresh)->Arg(PaperDots58mm)->Arg(PaperDots80mm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString logo = writeLogo(dir);
    logoPath = &logo;
    if (argc == 3 && QByteArray(argv[1]) == "--write-paper")
        return renderPaper(receiptBytes(fifteenPanelJob(logo))).image.save(QString::fromLocal8Bit(argv[2])) ? EXIT_SUCCESS
                                                                                                      : EXIT_FAILURE;
    {
        // The first render of a process also draws the font's glyphs once.
        const QByteArray bytes = receiptBytes(fifteenPanelJob(logo));
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(renderPaper(bytes).image.constBits());
        std::cerr << "first render, glyphs included: " << timer.nsecsElapsed() / 1e6 << " ms\n";
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
