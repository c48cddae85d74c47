// The window and the shared journal on a private PostgreSQL server: the
// waiting entries are sent at start and then on the window's timer, off its
// thread, and the status bar says how many still wait.
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "journal/journal.h"
#include "print_status_bar.h"
#include "private_postgres.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <memory>

namespace {

// HOME, where libpq finds .pgpass, in a folder of the test's own.
class PrivateHome {
public:
    PrivateHome() : variable_("HOME") {}
    QString path() const { return variable_.path(); }

private:
    FolderVariable variable_;
};

void recordSent(const QString& text)
{
    Journal journal;
    JournalAttempt attempt;
    attempt.printer = QStringLiteral("Kasir");
    const StartedEntry started = journal.start(attempt, [text](const QString&) {
        return ComposedReceipt{text.toUtf8(), text};
    });
    PrintOutcome sent;
    sent.kind = OutcomeKind::SentReady;
    journal.finish(started.id, sent);
}

}  // namespace

class WindowSharedJournalTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(noVisibleTopLevel()); }

    void waitingEntriesAreSentAtStartAndOnTheTimer()
    {
        std::unique_ptr<PrivatePostgres> server;
        try {
            server = std::make_unique<PrivatePostgres>();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("the private PostgreSQL server did not start: %1").arg(e.what())));
        }
        PrivateHome home;
        server->writePgpass(home.path());
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        {
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane");
            settings.setValue("journalShared", server->url());
            settings.setValue("journalCounter", "kasir-depan");
        }
        recordSent(QStringLiteral("Kopi susu"));
        recordSent(QStringLiteral("Teh manis"));

        // The server is away at start: both wait, and the bar says so.
        server->stop();
        f.start();
        QLabel* waiting = f.main().StatusBar1->LabelServer;
        QTRY_COMPARE_WITH_TIMEOUT(waiting->text(), QStringLiteral("2 entri riwayat belum terkirim ke server"), 10000);
        QVERIFY(waiting->isVisible());
        QVERIFY(waiting->toolTip().contains(QStringLiteral("tidak dapat dihubungi")));
        QCOMPARE(f.main().tmrRiwayatBersama->interval(), 60000);
        QVERIFY(f.main().tmrRiwayatBersama->isActive());

        // Back again: the next tick sends them, and a receipt printed since.
        server->start();
        f.main().panel(1).memo->setPlainText(QStringLiteral("Nasi goreng"));
        QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);
        QVERIFY(network.waitForConnections(1));
        f.main().tmrRiwayatBersama->setInterval(200);
        QTRY_VERIFY_WITH_TIMEOUT(!waiting->isVisible(), 10000);
        QCOMPARE(server->query("SELECT counter, local_id, text FROM tolvane_journal ORDER BY local_id"),
                 (QStringList{"kasir-depan\t1\tKopi susu", "kasir-depan\t2\tTeh manis", "kasir-depan\t3\tNasi goreng"}));
        QCOMPARE(Journal().waitingCount(), 0);
        QVERIFY(f.dialogs.errors().isEmpty());
    }
};

QTEST_MAIN(WindowSharedJournalTest)
#include "test_window_shared_journal.moc"
