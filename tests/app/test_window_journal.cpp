// The local journal as the window meets it: entries a killed program left
// "mengirim" are settled at start, and a damaged journal never stops a
// receipt, while the status bar says what became of the journal.
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "journal/journal.h"
#include "print_status_bar.h"
#include "window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Records an entry "mengirim" on behalf of this process.
qint64 recordSending()
{
    JournalAttempt attempt;
    attempt.printer = QStringLiteral("Kasir");
    return *Journal().start(attempt, [](const QString&) { return ComposedReceipt{"Es jeruk\r\n", "Es jeruk"}; }).id;
}

}  // namespace

class WindowJournalTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(noVisibleTopLevel()); }

    // One entry's program has ended (as a killed one has), the other's still runs.
    void abandonedEntriesBecomeUncertainAtStart()
    {
        WindowFixture f;
        const qint64 abandoned = recordSending();
        const qint64 stillSending = recordSending();
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand-over"));
            db.setDatabaseName(Journal::defaultPath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE entries SET pid = ? WHERE id = ?"));
            query.addBindValue(ended.processId());
            query.addBindValue(abandoned);
            QVERIFY(query.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hand-over"));

        f.start();
        QTRY_COMPARE(Journal().entry(abandoned)->outcome, journalWordOf(OutcomeKind::Uncertain));
        QCOMPARE(Journal().entry(stillSending)->outcome, QString::fromLatin1(SendingJournalWord));
    }

    void aDamagedJournalNeverStopsAReceipt()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        QVERIFY(QDir().mkpath(QFileInfo(Journal::defaultPath()).path()));
        writeBytes(Journal::defaultPath(), QByteArray("bukan basis data ").repeated(400));
        // Found at start, by the tidying off the window's thread, and told.
        f.start();
        QTRY_VERIFY2(f.main().StatusBar1->text().startsWith(
                         QStringLiteral("File riwayat rusak dan disimpan sebagai \"%1.rusak-").arg(Journal::defaultPath())),
                     qPrintable(f.main().StatusBar1->text()));

        f.main().panel(1).memo->setPlainText(QStringLiteral("Nasi uduk"));
        QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);
        QVERIFY(network.waitForConnections(1));
        // The outcome, after the time the status line puts first.
        QTRY_VERIFY2(f.main().StatusBar1->text().endsWith(QStringLiteral("Struk terkirim ke %1; printer siap").arg(network.name())),
                     qPrintable(f.main().StatusBar1->text()));
        // The new journal holds the receipt.
        QCOMPARE(Journal().list(5).size(), std::size_t(1));
        QVERIFY(f.dialogs.errors().isEmpty());
    }
};

QTEST_MAIN(WindowJournalTest)
#include "test_window_journal.moc"
