// Bytes on the wire for the standard receipt (fifteen panels and a 384 x 384
// logo): with the logo's bit image, with the logo kept in the printer (11
// bytes), and the text alone; and what each costs on a serial line at 9600
// and 115200 baud (ten bits a byte: 8N1). The stored logo must bring the
// receipt to 18 % of its bytes or less; the run fails otherwise.
#include "bench_receipt.h"
#include "escpos/raw_output.h"
#include "escpos/stored_logo.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

QString logoPath;

enum Variant { BitImage, StoredInPrinter, TextAlone };

Receipt receiptOf(Variant variant)
{
    Receipt job = fifteenPanelJob(logoPath);
    if (variant == TextAlone) job.pendingLogo.reset();
    if (variant == StoredInPrinter)
        job.profile.storedLogo = {StoredLogoKey, fileSha256(logoPath), QSize(384, 384), logoPath};
    return job;
}

qint64 receiptBytes(Variant variant)
{
    MemoryOutput out;
    writeReceipt(receiptOf(variant), out);
    return out.all.size();
}

// Builds the receipt and reports its bytes and its seconds on the line.
void BM_ReceiptBytes(benchmark::State& state)
{
    const auto variant = Variant(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = receiptBytes(variant));
    state.counters["bytes"] = double(bytes);
    state.counters["s_at_9600"] = double(bytes) * 10 / 9600;
    state.counters["s_at_115200"] = double(bytes) * 10 / 115200;
}
BENCHMARK(BM_ReceiptBytes)->ArgName("bitImage0_stored1_text2")->Arg(BitImage)->Arg(StoredInPrinter)->Arg(TextAlone);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    logoPath = writeLogo(dir);
    const qint64 today = receiptBytes(BitImage);
    const qint64 stored = receiptBytes(StoredInPrinter);
    std::printf("receipt: %lld bytes with the bit image, %lld with the stored logo (%.1f %%), %lld text alone\n",
                static_cast<long long>(today), static_cast<long long>(stored), 100.0 * double(stored) / double(today),
                static_cast<long long>(receiptBytes(TextAlone)));
    if (double(stored) > 0.18 * double(today)) {
        std::fprintf(stderr, "the stored logo leaves more than 18 %% of the receipt's bytes\n");
        return EXIT_FAILURE;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
