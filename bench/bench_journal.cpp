// Speed of the print journal's list: the newest 100 of 100,000 entries that
// hold 2 KB of receipt bytes each, as the "Riwayat Cetak" window and
// `tolvane-cli journal` read them. The target is at most 20 ms. A search
// that matches nothing reads every entry's text, the slowest search there is.
#include "journal/journal.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int EntryCount = 100000;
constexpr int EntryBytes = 2048;

// One journal filled once for all benchmarks, through the print path's own calls.
class FilledJournal {
public:
    FilledJournal() : journal_(dir_.filePath(QStringLiteral("journal.sqlite")))
    {
        JournalAttempt attempt;
        attempt.printer = QStringLiteral("socket://127.0.0.1:9100");
        attempt.printerKind = QStringLiteral("socket");
        attempt.takesNumber = true;
        for (int i = 0; i < EntryCount; ++i) {
            const QString text = QStringLiteral("Toko Maju Jaya\\nKopi susu %1\\nTerima kasih\\n").arg(i).repeated(16);
            QByteArray bytes = text.toLatin1();
            bytes.resize(EntryBytes, '.');
            const StartedEntry started = journal_.start(attempt, [&](const QString&) {
                return ComposedReceipt{bytes, text};
            });
            journal_.finish(started.id, journal_outcome::Sent, QStringLiteral("Struk terkirim"));
        }
    }
    Journal& journal() { return journal_; }

private:
    QTemporaryDir dir_;
    Journal journal_;
};

FilledJournal& filled()
{
    static FilledJournal journal;
    return journal;
}

void BM_ListNewest100(benchmark::State& state)
{
    Journal& journal = filled().journal();
    for (auto _ : state) benchmark::DoNotOptimize(journal.list(100));
}
BENCHMARK(BM_ListNewest100)->Unit(benchmark::kMillisecond)->Repetitions(9);

void BM_SearchMatchingNothing(benchmark::State& state)
{
    Journal& journal = filled().journal();
    for (auto _ : state) benchmark::DoNotOptimize(journal.list(100, QStringLiteral("tidak ada di struk mana pun")));
}
BENCHMARK(BM_SearchMatchingNothing)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    // The journal's receipt numbers are kept in the settings: never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
