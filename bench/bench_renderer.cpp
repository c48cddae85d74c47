// Speed of the preview: rendering the bytes of a full receipt (a 384 x 384
// logo and fifteen panels of text, lines, font tags and a barcode, cut at the
// end), building those bytes and rendering them together, and the full
// refresh of the Pratinjau window that follows each pause in typing (bytes,
// warnings, paper and the window painted). The target for a full refresh is
// at most 20 ms on both papers.
//
//   bench_renderer [benchmark options]
//   bench_renderer --write-paper FILE.png   (the rendered receipt, to look at)
#include "escpos_renderer.h"
#include "form_pratinjau.h"
#include "raw_output.h"
#include "receipt_job.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iostream>

namespace {

QString writeLogo(const QTemporaryDir& dir)
{
    QImage logo(384, 384, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPoint(192, 192), 180, 180);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(192, 192), 120, 120);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 48, QFont::Bold));
    painter.setPen(Qt::black);
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("TOKO"));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    logo.save(path);
    return path;
}

ReceiptJob fifteenPanelJob(const QString& logo)
{
    ReceiptJob job;
    job.pendingLogo = logo;
    job.autoCut = true;
    for (int n = 1; n <= 15; ++n) {
        PanelContent panel;
        panel.flags.tebal = n % 3 == 0;
        panel.flags.tengah = n % 2 == 0;
        panel.flags.tinggi = n == 1;
        panel.flags.gemuk = n == 1;
        panel.flags.garisBawah = n == 15;
        panel.lines = {QStringLiteral("Panel %1: Kopi susu gula aren").arg(n), QStringLiteral("  2 x Rp 15.000    Rp 30.000"),
                       QStringLiteral("[BOLD]Diskon member[ENDBO] Rp -5.000"), QStringLiteral("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"),
                       QStringLiteral("[HIGFO]TOTAL    Rp 25.000[ENDFO]"), QStringLiteral("^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^"),
                       QString(), QStringLiteral("Terima kasih, café buka 08.00")};
        if (n == 8) panel.lines << QStringLiteral("[BAREAN13]400638133393[ENDBAR]");
        job.panels.push_back(panel);
    }
    return job;
}

QByteArray receiptBytes(const ReceiptJob& job)
{
    MemoryOutput out;
    writeReceipt(job, out);
    return out.all;
}

QString* logoPath = nullptr;

void BM_RenderReceipt(benchmark::State& state)
{
    const QByteArray bytes = receiptBytes(fifteenPanelJob(*logoPath));
    int height = 0;
    for (auto _ : state) {
        const QImage paper = renderReceipt(bytes, int(state.range(0)));
        height = paper.height();
        benchmark::DoNotOptimize(paper.constBits());
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["paper_rows"] = height;
}
BENCHMARK(BM_RenderReceipt)->Arg(PaperWidth58mm)->Arg(PaperWidth80mm)->Unit(benchmark::kMillisecond);

void BM_ComposeAndRenderReceipt(benchmark::State& state)
{
    const ReceiptJob job = fifteenPanelJob(*logoPath);
    for (auto _ : state) {
        const QImage paper = renderReceipt(receiptBytes(job));
        benchmark::DoNotOptimize(paper.constBits());
    }
}
BENCHMARK(BM_ComposeAndRenderReceipt)->Unit(benchmark::kMillisecond);

void BM_PratinjauFullRefresh(benchmark::State& state)
{
    const ReceiptJob job = fifteenPanelJob(*logoPath);
    TFormPratinjau window([&job](bool) { return job; });
    window.openAt(int(state.range(0)), nullptr);
    for (auto _ : state) {
        window.refresh();
        window.repaint();
    }
    state.counters["paper_rows"] = window.paper().height();
    state.counters["warnings"] = double(window.warnings().size());
}
BENCHMARK(BM_PratinjauFullRefresh)->Arg(PaperWidth58mm)->Arg(PaperWidth80mm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString logo = writeLogo(dir);
    logoPath = &logo;
    if (argc == 3 && QByteArray(argv[1]) == "--write-paper")
        return renderReceipt(receiptBytes(fifteenPanelJob(logo))).save(QString::fromLocal8Bit(argv[2])) ? EXIT_SUCCESS
                                                                                                      : EXIT_FAILURE;
    {
        // The first render of a process also draws the font's glyphs once.
        const QByteArray bytes = receiptBytes(fifteenPanelJob(logo));
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(renderReceipt(bytes).constBits());
        std::cerr << "first render, glyphs included: " << timer.nsecsElapsed() / 1e6 << " ms\n";
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
