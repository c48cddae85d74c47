// The main window's status bar under the panels: what became of each
// receipt, from a private CUPS scheduler's queues followed on a timer and
// from fake network receipt printers answering status requests.
#include "journal/journal.h"
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "print_status_bar.h"
#include "scheduler_faults.h"
#include "window_test.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <csignal>

namespace {

// The status line without its leading time, which every outcome has.
QString statusText(WindowFixture& f)
{
    static const QRegularExpression Time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d "));
    QString text = f.main().StatusBar1->text();
    return text.remove(Time);
}

void printReceipt(WindowFixture& f, const QString& text = QStringLiteral("Terima kasih"))
{
    f.main().panel(1).memo->setPlainText(text);
    f.print();
}

}  // namespace

class StatusBarTest : public WindowTest {
    Q_OBJECT

protected:
    void setUpTestCase() override
    {
        // CUPS' own socket backend does not stay "connecting-to-device"
        // while it retries; this queue's backend does, as a USB printer's.
        cups().addUnreachableQueue(QStringLiteral("Gudang"));
    }
    void tearDown() override { cups().admin(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Gudang")}); }

private slots:
    // The bar lies under the panels and adds to the window, so the panels
    // keep the design's client area; it starts empty.
    void barUnderThePanels()
    {
        WindowFixture f;
        f.start();
        QStatusBar* bar = f.main().statusBar();
        QCOMPARE(bar, static_cast<QStatusBar*>(f.main().StatusBar1));
        QVERIFY(bar->isVisible());
        QCOMPARE(f.main().centralWidget()->size(), QSize(643, 670));
        QCOMPARE(bar->geometry().top(), f.main().centralWidget()->geometry().bottom() + 1);
        QCOMPARE(bar->geometry().bottom(), f.main().height() - 1);
        QCOMPARE(statusText(f), QString());

        // However long the message, the window keeps its width.
        const int width = f.main().width();
        f.main().StatusBar1->showText(QStringLiteral("Printer \"%1\" tidak siap.").arg(QString(300, QLatin1Char('x'))));
        QTest::qWait(50);
        QCOMPARE(f.main().width(), width);
        QCOMPARE(f.main().centralWidget()->size(), QSize(643, 670));
    }

    // With no receipt printer chosen (line 19 empty) the system's default
    // prints, and the bar says so at start and after each print; choosing a
    // printer ends it.
    void systemDefaultPrinterIsNamed()
    {
        cups().setDefault(QStringLiteral("Kasir"));
        WindowFixture f(crlfText(paramLines(QString())));
        f.start();
        const QString note =
            QStringLiteral("Printer struk belum dipilih; memakai printer bawaan sistem: Kasir (Seting → Printer)");
        QTRY_COMPARE(statusText(f), note);
        printReceipt(f);
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk masuk antrean Kasir (antrean nomor ")), qPrintable(statusText(f)));
        QVERIFY2(statusText(f).endsWith(QStringLiteral(" — ") + note), qPrintable(statusText(f)));
        QVERIFY(printer().waitForJobs(1));

        f.dialogs.answerPrinter(QStringLiteral("Kasir"));
        f.click(QStringLiteral("MenuPrinter"));
        QCOMPARE(statusText(f), QString());
        printReceipt(f);
        QVERIFY2(!statusText(f).contains(note), qPrintable(statusText(f)));
    }

    // A queue's job: sent with its number, then completed.
    void cupsJobIsFollowedToItsEnd()
    {
        WindowFixture f;
        f.start();
        printReceipt(f);
        const QRegularExpression sent(QStringLiteral("^Struk masuk antrean Kasir \\(antrean nomor (\\d+)\\)$"));
        const auto match = sent.match(statusText(f));
        QVERIFY2(match.hasMatch(), qPrintable(statusText(f)));
        const QString number = match.captured(1);
        QVERIFY(printer().waitForJobs(1));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(f),
                                  QStringLiteral("Struk terkirim ke Kasir (antrean nomor %1 selesai)").arg(number), 20000);
        QVERIFY(!f.main().StatusBar1->following());
    }

    // A queue whose printer cannot be reached: within ten seconds the bar
    // says the receipt waits and offers "Batalkan struk", which cancels it;
    // the cancelled job is said, kept in the journal, and then no longer followed.
    void waitingThenCancelledJob()
    {
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f);
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk masuk antrean Gudang (antrean nomor ")), qPrintable(statusText(f)));
        QTRY_VERIFY_WITH_TIMEOUT(statusText(f).startsWith(QStringLiteral("Printer Gudang tidak dapat dihubungi; struk antrean nomor ")),
                                 10000);
        QVERIFY(statusText(f).endsWith(QStringLiteral(" menunggu di antrean")));
        QVERIFY(f.main().StatusBar1->following());
        QVERIFY(f.main().StatusBar1->BatalkanStruk->isVisible());

        QTest::mouseClick(f.main().StatusBar1->BatalkanStruk, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(statusText(f).startsWith(QStringLiteral("Struk dibatalkan: ")), 10000);
        QVERIFY(!f.main().StatusBar1->following());
        QVERIFY(!f.main().StatusBar1->BatalkanStruk->isVisible());
        // The journal hears it too: the receipt was not printed after all.
        QTRY_COMPARE(Journal().list(1).front().outcome, journalWordOf(OutcomeKind::Cancelled));
    }

    // "Batalkan struk" that the scheduler never takes (it stopped answering)
    // says so: the receipt may still print once the scheduler runs again.
    void aCancelTheSchedulerNeverTookIsSaid()
    {
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.main().StatusBar1->BatalkanStruk->isVisible(), 10000);
        const pid_t scheduler = SchedulerFaults::schedulerPid(cups());
        QVERIFY(scheduler > 0);
        QVERIFY(::kill(scheduler, SIGSTOP) == 0);
        struct WakeUp {
            pid_t pid;
            ~WakeUp() { ::kill(pid, SIGCONT); }  // also when a check fails
        } wakeUp{scheduler};

        QTest::mouseClick(f.main().StatusBar1->BatalkanStruk, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(statusText(f).contains(QStringLiteral("tidak dapat dibatalkan dan mungkin masih tercetak")),
                                 10000);
        QVERIFY(f.main().StatusBar1->following());
        QTest::qWait(2 * PrintStatusBar::LookIntervalMs);  // the looks that follow keep saying it
        QVERIFY2(statusText(f).contains(QStringLiteral("tidak dapat dibatalkan")), qPrintable(statusText(f)));
        ::kill(scheduler, SIGCONT);
        cups().admin(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Gudang")});
    }

    // A newer receipt replaces the one followed: a late look at the old job
    // never overwrites it.
    void newerReceiptReplacesTheFollowedOne()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f);
        QVERIFY(f.main().StatusBar1->following());
        f.dialogs.answerPrinter(network.name());
        f.click(QStringLiteral("MenuPrinter"));
        printReceipt(f);
        const QString direct = QStringLiteral("Struk terkirim ke %1; printer siap").arg(network.name());
        QCOMPARE(statusText(f), direct);
        QVERIFY(!f.main().StatusBar1->following());
        QTest::qWait(3 * PrintStatusBar::LookIntervalMs);
        QCOMPARE(statusText(f), direct);
    }

    // A network receipt printer: what it says before and after the receipt.
    void directPrinterOutcomes_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("printed");
        using S = FakeReceiptPrinter::State;
        QTest::newRow("ready") << int(S::Ready) << QStringLiteral("Struk terkirim ke %1; printer siap") << true;
        QTest::newRow("near end") << int(S::NearEnd)
                                  << QStringLiteral("Struk terkirim ke %1; printer siap — Kertas hampir habis") << true;
        QTest::newRow("silent") << int(S::NeverAnswers)
                                << QStringLiteral("Struk terkirim ke %1; printer tidak menjawab status, periksa struknya")
                                << true;
        QTest::newRow("paper out") << int(S::PaperOut)
                                   << QStringLiteral("Struk tidak dicetak: Printer \"%1\" tidak siap: Kertas habis")
                                   << false;
        QTest::newRow("cover open") << int(S::CoverOpen)
                                    << QStringLiteral("Struk tidak dicetak: Printer \"%1\" tidak siap: Tutup printer "
                                                      "terbuka")
                                    << false;
    }
    void directPrinterOutcomes()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, printed);
        FakeReceiptPrinter network{FakeReceiptPrinter::State(state)};
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        printReceipt(f, QStringLiteral("Kopi susu"));

        QCOMPARE(statusText(f), text.arg(network.name()));
        QCOMPARE(f.dialogs.errors().size(), printed ? 0 : 1);
        if (!printed) QVERIFY(f.dialogs.errors()[0].contains(network.name()));
        QTest::qWait(200);
        QCOMPARE(network.jobs().size(), std::size_t(printed));
        if (printed) QVERIFY(network.jobs()[0].contains("Kopi susu"));
    }

    // The window never waits on a printer: while a print to a printer that
    // stalls is on its way, the bar says where it goes, "Cetak" is disabled,
    // the window's timers run, and a second trigger starts nothing.
    void printRunsOffTheWindowsThread()
    {
        FakeReceiptPrinter network;
        network.setReceiveBuffer(4096);
        network.stallAfter(64 * 1024, 2500);
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        f.main().panel(1).memo->setPlainText(QString(256 * 1024, QLatin1Char('x')));
        QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);
        QVERIFY(f.main().printRunner()->running());
        QVERIFY(!f.main().BitBtn1->isEnabled());
        QCOMPARE(statusText(f), QStringLiteral("Mencetak ke %1…").arg(network.name()));

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);  // disabled: nothing
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();
        QCOMPARE(statusText(f), QStringLiteral("Klik ganda diabaikan"));
        QTest::qWait(f.main().printRunner()->msUntilNoRepeat() + 100);
        QVERIFY(f.main().printRunner()->running());
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();
        QCOMPARE(statusText(f), QStringLiteral("Struk sebelumnya masih dikirim; tunggu sebentar"));
        f.waitForPrint();
        QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
        QVERIFY(f.main().BitBtn1->isEnabled());
        QVERIFY(statusText(f).startsWith(QStringLiteral("Struk terkirim ke ")));
        QVERIFY(network.waitForConnections(1));
        QTest::qWait(300);
        QCOMPARE(network.jobs().size(), std::size_t(1));
    }

    // A double-click, or the shortcut's key held down, prints one receipt.
    void doubleClickPrintsOnce()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        f.main().panel(1).memo->setPlainText(QStringLiteral("Kopi susu"));
        f.print();
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();
        QCOMPARE(statusText(f), QStringLiteral("Klik ganda diabaikan"));
        QTest::qWait(300);
        QVERIFY(network.waitForConnections(1));
        QCOMPARE(network.jobs().size(), std::size_t(1));
    }

    // Paper that runs out while the receipt prints is a failure, though the
    // printer took the receipt: the bar says so.
    void paperRunsOutWhilePrinting()
    {
        FakeReceiptPrinter network;
        network.setStateAfterData(FakeReceiptPrinter::State::PaperOut);
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        printReceipt(f);
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk mungkin terpotong atau sudah tercetak sebagian: kertas habis "
                                                         "saat mencetak")),
                 qPrintable(statusText(f)));
        QCOMPARE(f.dialogs.errors().size(), 1);
    }
};

QTEST_MAIN(StatusBarTest)
#include "test_status_bar.moc"
