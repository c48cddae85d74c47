// Speed of the print journal's list: the newest 100 of 100,000 entries that
// hold 2 KB of receipt bytes each, as the "Riwayat Cetak" window and
// `tolvane-cli journal` read them. The target is at most 20 ms. A search
// that matches nothing reads every entry's text, the slowest search there is.
#include "journal/journal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int EntryCount = 100000;
constexpr int EntryBytes = 2048;

// One journal filled once for all benchmarks: made by the journal itself,
// then its entries written in bulk, in one transaction, as years of printing
// would have left them.
class FilledJournal {
public:
    FilledJournal() : journal_(dir_.filePath(QStringLiteral("journal.sqlite")))
    {
        journal_.uuid();  // makes the file and its tables
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(journal_.path());
            if (!db.open() || !db.transaction()) qFatal("cannot fill the journal");
            QSqlQuery entry(db);
            entry.prepare(QStringLiteral("INSERT INTO entries(id, time, sequence, number, kind, printer, printer_kind, "
                                         "byte_count, outcome, message, version, text) "
                                         "VALUES(?, ?, ?, ?, 'struk', 'socket://127.0.0.1:9100', 'socket', ?, "
                                         "'terkirim', 'Struk terkirim', '22.0', ?)"));
            QSqlQuery bytes(db);
            bytes.prepare(QStringLiteral("INSERT INTO receipt_bytes(entry, bytes) VALUES(?, ?)"));
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-300);
            for (int id = 1; id <= EntryCount; ++id) {
                const QString text = QStringLiteral("Toko Maju Jaya\nKopi susu %1\nTerima kasih\n").arg(id).repeated(16);
                QByteArray receipt = text.toLatin1();
                receipt.resize(EntryBytes, '.');
                for (const QVariant& value : {QVariant(id), QVariant(start.addSecs(id * 60).toString(Qt::ISODateWithMs)),
                                              QVariant(id), QVariant(QString::number(id)), QVariant(EntryBytes), QVariant(text)})
                    entry.addBindValue(value);
                bytes.addBindValue(id);
                bytes.addBindValue(receipt);
                if (!entry.exec() || !bytes.exec()) qFatal("cannot fill the journal");
            }
            if (!db.commit()) qFatal("cannot fill the journal");
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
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
