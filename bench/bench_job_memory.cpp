// Memory of a receipt just under the job limit: seven lines naming one
// 8000 x 8000 picture, about 56 MB of job. The picture is decoded once for
// the receipt and the job is held once, so the peak resident memory should
// stay within twice the job plus 64 MB. Run it alone (peak memory is the
// process's own), from a Release build:
//
//   bench_job_memory
//
// Counters: job_MB, peak_rss_MB (VmHWM after the job), bound_MB.
#include "escpos/receipt.h"

#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void BM_ReceiptOfSevenHugePictures(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("besar.png"));
    {
        // One bit per pixel on disk: the file is small, its decoded form is not.
        QImage image(8000, 8000, QImage::Format_Mono);
        image.fill(0);
        for (int y = 0; y < image.height(); y += 3)
            for (int x = y % 7; x < image.width(); x += 5) image.setPixel(x, y, 1);
        if (!image.save(picture, "PNG")) state.SkipWithError("the picture cannot be written");
    }
    Receipt job;
    job.panels = {{QStringList(7, QStringLiteral("[FILEIMG]%1[ENDIMG]").arg(picture)), {}, 1}};
    qint64 jobBytes = 0;
    for (auto _ : state) {
        ReceiptBytesOutput out;
        writeReceipt(job, out);
        jobBytes = out.all.size();
        benchmark::DoNotOptimize(out.all.data());
    }
    const double MB = 1024.0 * 1024.0;
    state.counters["job_MB"] = double(jobBytes) / MB;
    state.counters["peak_rss_MB"] = double(peakResidentKiB()) / 1024.0;
    state.counters["bound_MB"] = 2.0 * double(jobBytes) / MB + 64.0;
}
BENCHMARK(BM_ReceiptOfSevenHugePictures)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the image plugins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
