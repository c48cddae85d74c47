// The window and the shared journal on a private PostgreSQL server: the
// waiting entries are sent at start and then on the window's timer, off its
// thread, and the status bar says how many still wait. A server that hangs
// mid-copy does not hold the program's end.
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "journal/journal.h"
#include "loopback_proxy.h"
#include "print_status_bar.h"
#include "private_postgres.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>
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

std::unique_ptr<PrivatePostgres> startServer()
{
    try {
        return std::make_unique<PrivatePostgres>();
    } catch (const std::exception& e) {
        qFatal("the private PostgreSQL server did not start: %s", e.what());
    }
}

void setShared(const QString& url)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane");
    settings.setValue("journalShared", url);
    settings.setValue("journalCounter", "kasir-depan");
}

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
        const std::unique_ptr<PrivatePostgres> server = startServer();
        PrivateHome home;
        server->writePgpass(home.path());
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        setShared(server->url());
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

    void theProgramEndsWhileACopyHangs()
    {
        const std::unique_ptr<PrivatePostgres> server = startServer();
        PrivateHome home;
        server->writePgpass(home.path());
        LoopbackProxy proxy(server->port());
        proxy.hangOn("INSERT INTO");
        WindowFixture f;
        setShared(QStringLiteral("postgresql://kasir@127.0.0.1:%1/toko").arg(proxy.port()));
        recordSent(QStringLiteral("Kopi susu"));

        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.waitForHang(0), 20000);
        // "Keluar" while the copy at start waits for an answer that never comes.
        f.dialogs.answerMessage(MessageAnswer::Yes);  // "Akan menutup aplikasi?"
        f.action(QStringLiteral("MenuItem5"))->trigger();
        QTRY_VERIFY(!f.main().isVisible());
        // Then the end of the program: its windows go, and the application
        // waits for what runs on its threads. The copy is not among them.
        f.windows = {};
        QVERIFY(QThreadPool::globalInstance()->waitForDone(2000));
        QCOMPARE(Journal().waitingCount(), 1);
        QCOMPARE(server->query("SELECT count(*) FROM tolvane_journal"), QStringList{"0"});
        QVERIFY(f.dialogs.errors().isEmpty());
    }
};

QTEST_MAIN(WindowSharedJournalTest)
#include "test_window_shared_journal.moc"
